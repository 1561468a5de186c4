/*
 * Routes every help request of the application. The constructor saves the application's help
 * handler and puts HelpHandler in its place, and the destructor puts the saved one back.
 * HelpHandler asks OnHelp first, then the saved handler. While callHelp is still set, HelpType and
 * the command choose between the older engine and the HTML Help engine, and the command is turned
 * into an engine call. The HTML Help engine sits in one function-local slot: the first call that
 * needs it loads it, and UnloadHtmlHelp frees it. A popup position sent by HELP_SETPOPUP_POS is
 * kept only until the next HELP_CONTEXTPOPUP uses it.
 */
#include "widgets/HelpRouter.h"

#include <QCursor>

#include "platform/files/FileUtils.h"

namespace {

const char* const kMultipleInstances = "Multiple instances of THelpRouter are not allowed";
const char* const kDefaultPopupTopics = "CSHelp.txt";
// The older engine takes a macro of at most this many characters.
constexpr int kMaxMacroLength = 255;

// The static is made on the first call and shared by the free functions and the router alike; null
// in it means no engine is loaded.
std::unique_ptr<IHtmlHelp>& HtmlHelpLibrary() {
    static std::unique_ptr<IHtmlHelp> library;
    return library;
}

// The point packed into a request's data: x in the low word, y in the high word, both signed.
QPoint UnpackPoint(const QVariant& data) {
    // The value is cut to 32 bits before the two words are split. For example, 0xFFFE0010 gives x
    // = 16 (low word 0x0010) and y = -2 (high word 0xFFFE read as signed).
    const auto packed = static_cast<uint32_t>(data.toLongLong());
    return {static_cast<int16_t>(packed & 0xFFFF), static_cast<int16_t>(packed >> 16)};
}

}  // namespace

// The constructor sets this and the destructor clears it; a second constructor call checks it and
// throws.
THelpRouter* THelpRouter::instance_ = nullptr;

// Each character maps to at most one, so the result is never longer than the topic. For example,
// "Kunden Übersicht.v2" becomes "Kunden_ubersicht_v2": the blank and the dot turn into "_", and
// "Ü" into "u".
QString ValidateHelpTopic(const QString& topic) {
    QString result;
    result.reserve(topic.size());
    for (const QChar c : topic) {
        switch (c.unicode()) {
            case ' ':
            case '%':
            case '.':
                result += '_';
                break;
            case '"':
            case '\'':
            case ',':
            case '/':
            case ':':
            case '?':
            case '\\':
            case '|':
            case 0x017C:  // byte 191 of the station's code page, windows-1250
                break;
            case '&':
            case '*':
                result += '+';
                break;
            case '<':
            case '>':
                result += '~';
                break;
            case '[':
                result += '(';
                break;
            case ']':
                result += ')';
                break;
            case 0x00C4:
            case 0x00E4:
                result += 'a';
                break;
            case 0x00D6:
            case 0x00F6:
                result += 'o';
                break;
            case 0x00DC:
            case 0x00FC:
                result += 'u';
                break;
            case 0x00DF:
                result += 's';
                break;
            // Any character not listed passes unchanged, including accented letters other than the
            // German ones above.
            default:
                result += c;
        }
    }
    return result;
}

bool HtmlHelpIsLoaded() { return HtmlHelpLibrary() != nullptr; }

// A failed load leaves the slot null, so the next call tries to load again.
bool LoadHtmlHelp() {
    if (!HtmlHelpIsLoaded()) {
        try {
            HtmlHelpLibrary() = LoadHtmlHelpLibrary();
        } catch (...) {
            // Help that cannot be loaded is help that is not there; the program goes on without it.
            HtmlHelpLibrary().reset();
        }
    }
    return HtmlHelpIsLoaded();
}

void UnloadHtmlHelp() { HtmlHelpLibrary().reset(); }

// Callers that need the engine go through here, so asking whether help is available may itself
// load the engine.
bool HtmlHelpAvailable() { return LoadHtmlHelp(); }

// The throw comes before any state is touched, so the first router and its installed handler stay
// as they were.
THelpRouter::THelpRouter(QObject* owner) : QObject(owner) {
    if (instance_) throw EHelpRouterError(kMultipleInstances);
    instance_ = this;
    previousHandler_ = ApplicationOnHelp();
    // The lambda holds this; the destructor replaces it before the router is gone.
    ApplicationOnHelp() = [this](unsigned command, const QVariant& data, bool& callHelp) {
        return HelpHandler(command, data, callHelp);
    };
}

THelpRouter::~THelpRouter() {
    ApplicationOnHelp() = previousHandler_;
    instance_ = nullptr;
    // The engine's windows must not outlive the application they belong to, and the router lives
    // as long as the program.
    UnloadHtmlHelp();
}

QString THelpRouter::CurrentHelpFile() const {
    // Windows here carry no help file of their own, so the application's stands for theirs.
    return Helpfile.isEmpty() ? ApplicationHelpFile() : Helpfile;
}

// For the HTML engines, the topic "Faktury" in "app.hlp" opens "app.chm::/Faktury.htm". A topic
// ending in ".html" keeps its name, because only the first four characters of its extension are
// compared. An empty topic opens the .chm itself.
bool THelpRouter::ShowHelpTopic(const QString& helpFile, const QString& topic) {
    const QString file = helpFile.isEmpty() ? CurrentHelpFile() : helpFile;
    if (HelpType == THelpType::htHTMLhelp || HelpType == THelpType::htMixedMode) {
        if (!HtmlHelpAvailable()) return false;
        QString page = topic;
        if (!page.isEmpty()) {
            if (ExtractFileExt(page).toLower().left(4) != QLatin1String(".htm")) {
                if (ValidateID) page = ValidateHelpTopic(page);
                page += QLatin1String(".htm");
            }
        }
        const QString chm = ChangeFileExt(file, ".chm");
        return HtmlHelpLibrary()->HtmlHelp(page.isEmpty() ? chm : chm + "::/" + page, HH_DISPLAY_TOPIC, {});
    }
    const QString hlp = ChangeFileExt(file, ".hlp");
    // The older engine first opens the contents; only when that succeeds is the jump macro sent.
    if (!WinHelpEngine(hlp, HELP_CONTENTS, 0)) return false;
    const QString macro = QString("JumpID(\"\", \"%1\")").arg(topic).left(kMaxMacroLength);
    return WinHelpEngine(hlp, HELP_COMMAND, macro);
}

bool THelpRouter::HelpHandler(unsigned command, const QVariant& data, bool& callHelp) {
    bool result = false;
    if (OnHelp) result = OnHelp(command, data, callHelp);
    // Clearing callHelp in OnHelp ends the request with OnHelp's result, and the saved handler is
    // never asked.
    if (callHelp && previousHandler_) result = previousHandler_(command, data, callHelp);
    if (!callHelp) return result;

    QString file = CurrentHelpFile();
    // In main-window mode a popup opens as an ordinary topic. The position request becomes command
    // 0, which no case handles: the older-engine path answers true at once, the HTML path answers
    // false.
    if (ShowType == TShowType::stMain) {
        if (command == HELP_CONTEXTPOPUP)
            command = HELP_CONTEXT;
        else if (command == HELP_SETPOPUP_POS)
            command = 0;
    }
    // In mixed mode only popups and their positions go to the older engine; every other command
    // goes to the HTML engine.
    const bool html =
        HelpType == THelpType::htHTMLhelp ||
        (HelpType == THelpType::htMixedMode && command != HELP_CONTEXTPOPUP && command != HELP_SETPOPUP_POS);

    if (!html) {
        if (command == 0) return true;
        // A bare .hlp name in CHMPopupTopics is looked for in the help file's folder; a name that
        // has a folder of its own is used as given.
        if (command == HELP_CONTEXTPOPUP && HelpType == THelpType::htMixedMode &&
            CHMPopupTopics.endsWith(QLatin1String(".hlp"), Qt::CaseInsensitive)) {
            file = ExtractFilePath(CHMPopupTopics).isEmpty() ? ExtractFilePath(file) + CHMPopupTopics
                                                             : CHMPopupTopics;
        }
        result = WinHelpEngine(ChangeFileExt(file, ".hlp"), command, data);
        callHelp = false;
        return result;
    }

    // Quitting help that was never shown must not load the engine only to close nothing.
    if (command == HELP_QUIT && !HtmlHelpIsLoaded()) return true;
    // When the engine cannot load, callHelp stays set and the result is whatever OnHelp or the
    // saved handler answered.
    if (!HtmlHelpAvailable()) return result;
    const QString chm = ChangeFileExt(file, ".chm");
    IHtmlHelp& engine = *HtmlHelpLibrary();
    switch (command) {
        case HELP_CONTEXT:
            result = engine.HtmlHelp(chm, HH_HELP_CONTEXT, data);
            break;
        case HELP_QUIT:
            result = engine.HtmlHelp({}, HH_CLOSE_ALL, {});
            break;
        case HELP_CONTENTS:
        case HELP_FINDER:
            result = engine.HtmlHelp(chm, HH_DISPLAY_TOC, {});
            break;
        case HELP_CONTEXTPOPUP: {
            // A position stored at exactly (0,0) counts as none, and the cursor's place is used.
            // The stored position is cleared after use, so the next popup follows the cursor
            // again.
            const QPoint position = popupPosition_.isNull() ? QCursor::pos() : popupPosition_;
            ShowTextPopup(position, {}, data.toUInt());
            popupPosition_ = {};
            result = true;
            break;
        }
        case HELP_SETPOPUP_POS:
            popupPosition_ = UnpackPoint(data);
            result = false;
            break;
        // Nonzero data opens the index, zero the table of contents.
        case HELP_TAB:
            result = data.toLongLong() != 0 ? engine.HtmlHelp(chm, HH_DISPLAY_INDEX, data)
                                            : engine.HtmlHelp(chm, HH_DISPLAY_TOC, {});
            break;
        case HELP_KEY:
        case HELP_PARTIALKEY:
            result = engine.HtmlHelp(chm, HH_DISPLAY_INDEX, data);
            break;
        default:
            result = false;
    }
    callHelp = false;
    return result;
}

// When text is given it is shown with no source and no context id. When the text is empty, the
// context id is looked up in the popup topics file inside the .chm, for example
// "app.chm::/CSHelp.txt".
bool THelpRouter::ShowTextPopup(QPoint position, const QString& text, unsigned context) {
    if (!HtmlHelpAvailable()) return false;
    THHPopup popup;
    popup.idString = text.isEmpty() ? context : 0;
    popup.pszText = text;
    popup.pt = position;
    popup.pszFont = QStringLiteral("MS Sans Serif, 8");
    QString source;
    if (text.isEmpty()) {
        const QString topics =
            CHMPopupTopics.isEmpty() ? QString::fromLatin1(kDefaultPopupTopics) : CHMPopupTopics;
        source = ChangeFileExt(CurrentHelpFile(), ".chm") + "::/" + topics;
    }
    return HtmlHelpLibrary()->HtmlHelp(source, HH_DISPLAY_TEXT_POPUP, QVariant::fromValue(popup));
}
