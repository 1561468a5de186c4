#include "core/CommonUtils.h"

#include <QAbstractButton>
#include <QDebug>
#include <QFileInfo>
#include <QKeySequence>
#include <QLocale>
#include <QShortcut>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QUrl>
#include <exception>
#include <new>

#include "XLSAdapter/XlsMessages.h"
#include "platform/data/DataSetError.h"
#include "platform/db/DatabaseError.h"
#include "platform/files/IniFile.h"
#include "platform/shell/DesktopHelper.h"
#include "platform/storage/CompoundFile.h"
#include "platform/text/Currency.h"
#include "platform/text/NumberFormat.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NumericEntry.h"
#include "platform/ui/RichText.h"
#include "platform/ui/UserError.h"
#include "platform/xml/XUtils.h"
#include "widgets/VnDBGrids.h"

namespace {

const char* const kOfferStates[] = {
    "rozpracovaná (zatím neodeslaná)",
    "odeslaná (čekáme na vyjádření odběratele)",
    "korekce (dodatečná úprava)",
    "uzavřená (odběratel nabídku akceptoval)",
    "bez reakce (vyhrála konkurence ?)",
    "zamítnutá (nechceme pokračovat, jiný důvod)",
    "stornovaná",
};

const char* const kMoneyFormat = "# ### ### ##0.00";

// Result codes of the shell's open call that callers test for.
constexpr int kShellOk = 42;
constexpr int kShellFileNotFound = 2;
constexpr int kShellNoAssociation = 31;

bool LooksLikeUrl(const QString& target) {
    static const char* const kSchemes[] = {"http://", "https://", "mailto:", "ftp://", "file://"};
    for (const char* scheme : kSchemes)
        if (target.startsWith(QLatin1String(scheme), Qt::CaseInsensitive)) return true;
    return target.startsWith(QLatin1String("www."), Qt::CaseInsensitive);
}

int XdgOpen(const QString& target) {
    if (!LooksLikeUrl(target) && !QFileInfo::exists(target)) return kShellFileNotFound;
    // A file's path is never read as an option of the helper (a document named "--help").
    QString argument = LooksLikeUrl(target) ? target : DesktopFileArgument(target);
    if (target.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) argument = "http://" + target;
    switch (HandToDesktop("xdg-open", {argument})) {
        case TDesktopHandOver::Taken:
            return kShellOk;
        case TDesktopHandOver::FileNotFound:
            return kShellFileNotFound;
        default:
            // No helper, no program for the type, or one that failed: to the caller, nothing
            // could show the file.
            return kShellNoAssociation;
    }
}

}  // namespace

int (*ShellOpenLauncher)(const QString& target) = XdgOpen;

QString OfferStateName(unsigned int state) {
    if (state >= std::size(kOfferStates)) return {};
    return QString::fromUtf8(kOfferStates[state]);
}

QString FormatMoney(Currency value) { return FormatCurr(QString::fromLatin1(kMoneyFormat), value); }

std::unique_ptr<QStringList> SplitToStringList(const QString& delimiter, const QString& text) {
    auto parts = std::make_unique<QStringList>();
    if (text.isEmpty()) return parts;
    if (delimiter.isEmpty()) {
        parts->append(text);
        return parts;
    }
    // Matches are tried left to right and never overlap, so ";;" gives an empty part between the
    // two delimiters and a delimiter at either end gives an empty part there.
    qsizetype start = 0;
    qsizetype at = 0;
    while ((at = text.indexOf(delimiter, at, Qt::CaseSensitive)) >= 0) {
        parts->append(text.mid(start, at - start));
        at += delimiter.size();
        start = at;
    }
    parts->append(text.mid(start));
    return parts;
}

bool GetWindowsVersion(int& major, int& minor) {
    major = 0;
    minor = 0;
    return false;
}

bool ParseWindowsVersion(const QString& value, int& major, int& minor) {
    major = 0;
    minor = 0;
    const qsizetype dot = value.indexOf('.');
    if (dot < 0) return false;
    int ma = 0, mi = 0;
    if (!TryStrToInt(value.left(dot), ma) || !TryStrToInt(value.mid(dot + 1), mi)) return false;
    major = ma;
    minor = mi;
    return true;
}

QString JetDateLiteral(TDateTime date) {
    const QDate day = OleToDate(date);
    return QString("#%1-%2-%3#").arg(day.year()).arg(day.month()).arg(day.day());
}

QString CapitalizeFirst(const QString& text) {
    if (text.isEmpty()) return text;
    // Upper-casing one character may give two ("ß"); the rest of the text stays as it is.
    return QLocale(QLocale::Czech).toUpper(text.left(1)) + text.mid(1);
}

namespace {

// The causes of errors whose own text is not meant for the user.
const char* const kConvertFloatCause = "Text \"%1\" není platné číslo.";
const char* const kConvertIntegerCause = "Text \"%1\" není platné celé číslo.";
const char* const kConvertDateCause = "Text \"%1\" není platné datum.";
const char* const kConvertDateTimeCause = "Text \"%1\" není platné datum a čas.";
const char* const kConvertOtherCause = "Hodnotu nelze převést na požadovaný typ.";
const char* const kIniFileCause = "Soubor s nastavením nelze přečíst ani zapsat.";
const char* const kXmlCause = "Text XML nelze přečíst, není správně zapsán.";
const char* const kMemoryCause = "Pro operaci nezbývá dost paměti.";
const char* const kUnexpectedCause = "V programu došlo k neočekávané chybě.";

// The cause shown in Czech goes to the program's log in the words it came in.
void LogCause(const std::exception& error) {
    qInfo().noquote() << QStringLiteral("Příčina chyby: %1").arg(QString::fromUtf8(error.what()));
}

QString Logged(const std::exception& error, const char* cause) {
    LogCause(error);
    return QString::fromUtf8(cause);
}

QString ConvertCause(const EConvertError& error) {
    switch (error.Kind()) {
        case TConvertKind::Float:
            return QString::fromUtf8(kConvertFloatCause).arg(error.Text());
        case TConvertKind::Integer:
            return QString::fromUtf8(kConvertIntegerCause).arg(error.Text());
        case TConvertKind::Date:
            return QString::fromUtf8(kConvertDateCause).arg(error.Text());
        case TConvertKind::DateTime:
            return QString::fromUtf8(kConvertDateTimeCause).arg(error.Text());
        case TConvertKind::Other:
            break;
    }
    return Logged(error, kConvertOtherCause);
}

}  // namespace

QString ErrorCauseText(const std::exception& error) {
    if (const auto* database = dynamic_cast<const EDatabaseError*>(&error))
        return CapitalizeFirst(DatabaseFailureText(*database));
    // The program's own errors are worded in Czech for the user.
    if (const auto* own = dynamic_cast<const EUserError*>(&error)) return own->Message();
    if (const auto* range = dynamic_cast<const EAmountRange*>(&error)) return range->Text();
    if (const auto* refused = dynamic_cast<const ENumberRefused*>(&error)) return refused->Message();
    if (const auto* data = dynamic_cast<const EDataSetError*>(&error)) return data->Message();
    if (const auto* workbook = dynamic_cast<const EExcelException*>(&error)) return workbook->Message();
    if (const auto* storage = dynamic_cast<const EOleError*>(&error)) {
        // The system's words of why the file failed go with it to the log.
        LogCause(error);
        return storage->Message();
    }
    // Library texts are English: the user reads what failed, the log keeps their words.
    if (const auto* conversion = dynamic_cast<const EConvertError*>(&error)) return ConvertCause(*conversion);
    if (dynamic_cast<const EIniFileException*>(&error)) return Logged(error, kIniFileCause);
    if (dynamic_cast<const EXmlError*>(&error)) return Logged(error, kXmlCause);
    if (dynamic_cast<const std::bad_alloc*>(&error)) return Logged(error, kMemoryCause);
    return Logged(error, kUnexpectedCause);
}

int ShellOpen(const QString& path) { return ShellOpenLauncher(path); }

void LoadRichText(const QString& text, QTextEdit* edit) {
    // An edit types, and sets a plain text, in the format of the place its cursor stood in the text
    // shown before: the next text would take a font one note chose for itself.
    edit->clear();
    edit->setCurrentCharFormat(QTextCharFormat());
    if (IsRtfText(text)) {
        RtfToDocument(text, *edit->document());
        return;
    }
    // Memo texts keep CR LF; the edit wants one line break per line.
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    plain.replace('\r', '\n');
    edit->setPlainText(plain);
}

QString CommentTargetTable(TCommentTarget target) {
    return target == TCommentTarget::Offer ? QStringLiteral("Nabidky") : QString();
}

int GridColumnIndex(TVnCustomDBGrid* grid, const QString& fieldName) {
    // Stored column layouts name fields as the grid does; a name in another case is another field.
    for (int i = 0; i < grid->Columns().Count(); ++i)
        if (grid->Columns().ColumnAt(i)->FieldName().compare(fieldName, Qt::CaseSensitive) == 0) return i;
    return -1;
}

namespace {
std::function<void(const QString&)>& HelpTopicHandler() {
    static std::function<void(const QString&)> handler;
    return handler;
}
}  // namespace

void ShowHelpTopic(const QString& page) {
    if (HelpTopicHandler()) HelpTopicHandler()(page);
}

void SetHelpTopicHandler(std::function<void(const QString& page)> handler) {
    HelpTopicHandler() = std::move(handler);
}

void AddHelpKey(QWidget* window, const QString& page) {
    QObject::connect(new QShortcut(QKeySequence(Qt::Key_F1), window), &QShortcut::activated, window,
                     [page] { ShowHelpTopic(page); });
}

void RunGuarded(QAbstractButton* button, const std::function<void()>& action) {
    if (button->property("busy").toBool()) return;
    button->setProperty("busy", true);
    struct TReset {
        QAbstractButton* b;
        ~TReset() { b->setProperty("busy", false); }
    } reset{button};
    action();
}

void SaveStep(const QString& failure, const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& e) {
        ShowError(failure + "\r\r" + ErrorCauseText(e));
    } catch (...) {
        ShowError(failure);
    }
}
