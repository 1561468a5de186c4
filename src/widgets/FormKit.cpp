#include "widgets/FormKit.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTextEdit>
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/data/DataSet.h"
#include "platform/data/DataSetError.h"
#include "platform/data/DataSource.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NumericEntry.h"
#include "widgets/SchemeButton.h"
#include "widgets/VnDBGrids.h"

namespace {

const char* const kCodeMissing = "Musíte zadat zkratku.";
const char* const kHelpCaption = "Nápověda";
// The hint stands this far right of the search entry.
constexpr int kSearchHintGap = 5;

// Ctrl+Tab in a multi-line field types the tab that Tab no longer types. The field keeps the key from
// the window as well: a page control around it would otherwise turn its page on it.
template <class Edit>
class TCtrlTabTypesTab final : public QObject {
public:
    explicit TCtrlTabTypesTab(Edit* edit) : QObject(edit), edit_(edit) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Tab || key->modifiers() != Qt::ControlModifier || edit_->isReadOnly())
            return QObject::eventFilter(watched, event);
        if (type == QEvent::KeyPress) edit_->insertPlainText(QStringLiteral("\t"));
        event->accept();
        return true;
    }

private:
    Edit* edit_;
};

template <class Edit>
Edit* MultiLineEntry(Edit* edit, const char* name) {
    edit->setObjectName(name);
    edit->setTabChangesFocus(true);
    edit->installEventFilter(new TCtrlTabTypesTab<Edit>(edit));
    return edit;
}

}  // namespace

TFormDialog::TFormDialog(QWidget* parent) : TVnDialog(parent) {}

void TFormDialog::AcceptIfEnabled(QPushButton* okButton) {
    if (okButton && okButton->isEnabled()) done(kResultOk);
}

QPushButton* AddButton(QWidget* window, QBoxLayout* layout, const char* name, const QString& text,
                       const QKeySequence& key, const QString& hint) {
    auto* button = new QPushButton(text, window);
    button->setObjectName(name);
    button->setAutoDefault(false);
    if (!hint.isEmpty()) button->setToolTip(hint);
    if (layout) layout->addWidget(button);
    if (!key.isEmpty()) {
        auto* shortcut = new QShortcut(key, window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, button, [button] {
            if (button->isVisible() && button->isEnabled()) button->click();
        });
    }
    return button;
}

QPushButton* AddStandardButton(QWidget* window, QBoxLayout* layout, TStandardButton kind, const QString& hint,
                               const QString& text) {
    struct TLook {
        const char* name;
        const char* text;
        const char* key;
    };
    static const TLook kLooks[] = {
        {"btnOK", "OK", ""},
        {"btnStorno", "Storno", ""},
        {"btnPridat", "Přidat", "Alt+P"},
        {"btnOpravit", "Opravit", "Alt+O"},
        {"btnVyjmout", "Vyjmout", ""},
        {"btnObnovit", "Obnovit", ""},
        {"btnKopirovat", "Kopírovat", ""},
    };
    const TLook& look = kLooks[static_cast<int>(kind)];
    // A caption with a mnemonic of its own ("&Opravit") answers its key through it; a second
    // shortcut on the same key would make both ambiguous, and neither would fire.
    const bool ownMnemonic = text.contains(u'&');
    return AddButton(window, layout, look.name, text.isEmpty() ? QString::fromUtf8(look.text) : text,
                     ownMnemonic ? QKeySequence() : QKeySequence(look.key), hint);
}

QPushButton* AddHelpButton(QWidget* window, QBoxLayout* layout, const QString& hint) {
    return AddButton(window, layout, "btnNapoveda", QString::fromUtf8(kHelpCaption), QKeySequence(Qt::Key_F1),
                     hint);
}

TVnDBGrid* MakeListGrid(QWidget* parent, const char* name, TDataSource* source,
                        const std::vector<std::pair<QString, QString>>& columns) {
    auto* grid = new TVnDBGrid(parent);
    grid->setObjectName(name);
    grid->SetOptions((kDefaultDBGridOptions & ~(dgEditing | dgConfirmDelete)) | dgRowSelect |
                     dgAlwaysShowSelection);
    grid->SetReadOnly(true);
    grid->SetDataSource(source);
    for (const auto& [field, title] : columns) AddGridColumn(grid, field, title);
    return grid;
}

TColumn* AddGridColumn(TVnDBGrid* grid, const QString& field, const QString& title, int width) {
    TColumn* column = grid->Columns().AddColumn();
    column->SetFieldName(field);
    column->Title()->SetCaption(title);
    if (width > 0) column->SetWidth(width);
    return column;
}

TSchemeButton* AddSchemeButton(QWidget* parent, QBoxLayout* layout, const char* name,
                               const QString& caption) {
    auto* button = new TSchemeButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    if (layout) layout->addWidget(button);
    return button;
}

QLineEdit* TextEntry(QWidget* parent, const char* name, int maxLength, const QString& hint) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    if (maxLength > 0) edit->setMaxLength(maxLength);
    if (!hint.isEmpty()) edit->setToolTip(hint);
    return edit;
}

void ShowStoredText(QLineEdit* edit, const QString& text, int columnLength) {
    // The column's length is kept on the entry: a card shown again for another record widens the
    // entry afresh from it, never from what an earlier record widened it to.
    static const char* const kColumnLength = "vnColumnLength";
    if (columnLength > 0)
        edit->setProperty(kColumnLength, columnLength);
    else if (!edit->property(kColumnLength).isValid())
        edit->setProperty(kColumnLength, edit->maxLength());
    const int length = edit->property(kColumnLength).toInt();
    // The text goes in after the maximum is set: setMaxLength cuts what the entry holds.
    edit->setMaxLength(std::max(length, static_cast<int>(text.size())));
    edit->setText(text);
}

QPlainTextEdit* MemoEntry(QWidget* parent, const char* name, const QString& text) {
    return MultiLineEntry(new QPlainTextEdit(text, parent), name);
}

QTextEdit* RichTextEntry(QWidget* parent, const char* name) {
    return MultiLineEntry(new QTextEdit(parent), name);
}

QLineEdit* ReadOnlyEntry(QWidget* parent, const char* name) {
    QLineEdit* edit = TextEntry(parent, name);
    edit->setReadOnly(true);
    return edit;
}

TCurrencyEdit* NumberEntry(QWidget* parent, const char* name, int decimals, const QString& format) {
    auto* edit = new TCurrencyEdit(parent);
    edit->setObjectName(name);
    edit->SetDecimalPlaces(decimals);
    if (!format.isEmpty()) {
        edit->SetDisplayFormat(format);
    } else {
        const QString digits = decimals > 0 ? "." + QString(decimals, u'0') : QString();
        edit->SetDisplayFormat(QString(",0%1;-,0%1").arg(digits));
    }
    return edit;
}

QComboBox* TypedChoice(QWidget* parent, const char* name, int maxLength) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    box->lineEdit()->setMaxLength(maxLength);
    return box;
}

QLabel* TextLabel(QWidget* parent, const QString& text, const char* name) {
    auto* label = new QLabel(text, parent);
    if (name) label->setObjectName(name);
    // Labels filled from the data (a code, a name) show it as typed, never read as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* WrappedText(QWidget* parent, const QString& text, Qt::TextFormat format) {
    QLabel* label = TextLabel(parent, text);
    label->setTextFormat(format);
    label->setWordWrap(true);
    return label;
}

TSearchPanel MakeSearchPanel(QWidget* parent, const char* panelName, const char* editName,
                             const char* hintName, const QString& hintText, QLineEdit* edit) {
    TSearchPanel search;
    search.panel = new QWidget(parent);
    search.panel->setObjectName(panelName);
    auto* row = new QHBoxLayout(search.panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSearchHintGap);
    search.edit = edit ? edit : new QLineEdit(search.panel);
    search.edit->setObjectName(editName);
    search.hint = TextLabel(search.panel, hintText, hintName);
    row->addWidget(search.edit);
    row->addWidget(search.hint);
    row->addStretch();
    search.panel->hide();
    return search;
}

QWidget* LabelledField(QWidget* parent, const QString& caption, QWidget* field) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(caption, row));
    layout->addWidget(field, 1);
    return row;
}

QPushButton* SmallButton(QWidget* parent, const char* name, const QString& text, int width,
                         const QString& hint, TEnterOnButton enter) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFixedWidth(width);
    if (enter == TEnterOnButton::GoesToWindow) button->setAutoDefault(false);
    if (!hint.isEmpty()) button->setToolTip(hint);
    return button;
}

QCheckBox* CheckOption(QWidget* parent, const char* name, const QString& caption) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

QComboBox* Choice(QWidget* parent, const char* name, const QStringList& texts) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(texts);
    return box;
}

void OnEnterKey(TVnDBGrid* grid, std::function<void()> action) {
    grid->OnKeyDown = [action = std::move(action)](QObject*, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            key = 0;
            action();
        }
    };
}

QString CheckedCode(QPushButton* okButton, QLineEdit* codeEdit) {
    if (!okButton->isEnabled()) return QString();
    const QString code = codeEdit->text().trimmed();
    codeEdit->setText(code);
    if (code.isEmpty()) ShowInformation(QString::fromUtf8(kCodeMissing));
    return code;
}

void MakeCodeEdit(QLineEdit* edit, int maxLength) {
    edit->setMaxLength(maxLength);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString upper = text.toUpper();
        if (upper == text) return;
        const int cursor = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(cursor);
    });
}

namespace {

// The entry stands this much narrower than the list column it searches in, and never narrower than
// the minimum, so that the hint beside it stays over the same column.
constexpr int kSearchEditInset = 12;
constexpr int kSearchEditMinWidth = 20;

// Closes a search line when Enter is pressed in its entry (the key goes no further) or the entry
// loses the focus.
class TSearchCloser : public QObject {
public:
    TSearchCloser(QLineEdit* edit, std::function<void()> close) : QObject(edit), close_(std::move(close)) {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
            close_();
            return true;
        }
        if (event->type() == QEvent::FocusOut) close_();
        return false;
    }

private:
    std::function<void()> close_;
};

}  // namespace

void OpenSearchPanel(const TSearchPanel& search, TVnDBGrid* grid, int column, const QString& typed) {
    if (column < grid->Columns().Count())
        search.edit->setFixedWidth(
            std::max(grid->Columns().ColumnAt(column)->Width() - kSearchEditInset, kSearchEditMinWidth));
    if (search.hint) search.hint->show();
    search.panel->show();
    search.edit->setText(typed);
    search.edit->setCursorPosition(static_cast<int>(typed.size()));
    search.edit->setFocus();
}

bool CloseSearchPanel(const TSearchPanel& search) {
    if (search.panel->isHidden()) return false;
    search.panel->hide();
    const QSignalBlocker quiet(search.edit);
    search.edit->clear();
    return true;
}

namespace {

// The column's name as its title shows it: the lines of a title of several lines joined by blanks.
QString ShownColumnName(TVnDBGrid* grid, const QString& field) {
    for (int i = 0; i < grid->Columns().Count(); ++i) {
        const TColumn* column = grid->Columns().ColumnAt(i);
        if (column->FieldName().compare(field, Qt::CaseInsensitive) != 0) continue;
        return TitleLines(column->Title()->Caption()).join(u' ').simplified();
    }
    return field;
}

// Digits and the marks between the parts of a date and a time: what a date may be on its way to.
bool MayBecomeDate(const QString& text) {
    for (const QChar c : text)
        if (!c.isDigit() && !c.isSpace() && c != QLatin1Char('.') && c != QLatin1Char(':')) return false;
    return true;
}

// The row the typed text finds, the cursor moved onto it; false when there is none.
bool LocateTypedRow(TVnDBGrid* grid, const QString& field, const QString& text) {
    TDataSet* data = grid->DataSource() ? grid->DataSource()->DataSet() : nullptr;
    if (data == nullptr || !data->Active() || text.isEmpty()) return false;
    const TField* found = data->FindField(field);
    if (found == nullptr) return false;
    const TFieldType type = found->DataType();
    if (IsTextType(type)) return data->Locate(field, text, loCaseInsensitive | loPartialKey);
    if (IsIntegerType(type) || IsFloatType(type)) {
        const QString typed = text.trimmed();
        const TNumberRule anyNumber{kAnyDecimals, std::nullopt, std::nullopt};
        if (TypingFault(typed, anyNumber) != TNumberFault::None) {
            ShowWarning(QString::fromUtf8(kFindNumberOnly).arg(ShownColumnName(grid, field), text));
            return false;
        }
        const TNumberReading number = ReadNumber(typed, anyNumber);
        if (number.Fault != TNumberFault::None) return false;
        // A whole-number column has no row with a fraction.
        if (IsIntegerType(type) && number.Value != std::floor(number.Value)) return false;
        return data->Locate(field, static_cast<double>(number.Value), {});
    }
    QVariant value;
    try {
        value = TField::Normalize(type, text, field);
    } catch (const EDataSetError&) {
        if (IsDateType(type) && !MayBecomeDate(text))
            ShowWarning(QString::fromUtf8(kFindDateOnly).arg(ShownColumnName(grid, field), text));
        return false;
    }
    return data->Locate(field, value, {});
}

}  // namespace

bool LocateTyped(TVnDBGrid* grid, const QString& field, const QString& text) {
    if (!LocateTypedRow(grid, field, text)) return false;
    // A click's mark left behind would have a command on the marked rows act on a row the user has
    // searched away from.
    grid->DropClickMark();
    return true;
}

void AttachSearchPanel(TVnDBGrid* grid, const TSearchPanel& search, int column) {
    grid->OnKeyPress = [grid, search, column](QObject*, QChar& key) {
        if (key.unicode() <= 31) return;
        OpenSearchPanel(search, grid, column, QString(key));
        key = QChar();
    };
    // The closer lives as long as the entry, and a window being torn down may delete its list first.
    const QPointer<TVnDBGrid> list(grid);
    const QPointer<QWidget> panel(search.panel);
    new TSearchCloser(search.edit, [list, panel, search] {
        if (list && panel && CloseSearchPanel(search)) list->setFocus();
    });
}
