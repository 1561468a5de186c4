#pragma once

#include <QKeySequence>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

#include "platform/ui/ModalResult.h"
#include "platform/ui/VnDialog.h"

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class TCurrencyEdit;
class TColumn;
class TDataSource;
class TSchemeButton;
class TVnDBGrid;

// The window kit the lists and cards of every subsystem are built from: their modal results, the
// look of their buttons, read-only grids, choice lists and code entries. It knows no table and no
// firm; whatever needs the open firm is handed in by the window that uses it.

// The modal results the lists and cards give their callers.
inline constexpr int kResultOk = ModalCode(TModalResult::mrOk);
inline constexpr int kResultCancel = ModalCode(TModalResult::mrCancel);

// A list or card. Esc and the window's close button count as "Storno", so the caller always gets
// one of the two results above.
class TFormDialog : public TVnDialog {
    Q_OBJECT
public:
    explicit TFormDialog(QWidget* parent = nullptr);
    void reject() override { EndModal(*this, TModalResult::mrCancel); }
    // Closes with OK, unless the button is disabled (a read-only card).
    void AcceptIfEnabled(QPushButton* okButton);
};

// A push button named as its component, appended to the layout. The key (when given) presses
// it from anywhere in the window, but only while it is visible and enabled, as a click would.
QPushButton* AddButton(QWidget* window, QBoxLayout* layout, const char* name, const QString& text,
                       const QKeySequence& key = QKeySequence(), const QString& hint = QString());

// The buttons the lists and cards share, each always with the same component name, caption and
// key, so that every window looks and answers the keys alike: "OK", "Storno", "Přidat" (Alt+P),
// "Opravit" (Alt+O), "Vyjmout", "Obnovit" and "Kopírovat". A window that words the caption its
// own way ("Přidat novou zakázku") gives the text; name and key stay.
enum class TStandardButton { OK, Storno, Pridat, Opravit, Vyjmout, Obnovit, Kopirovat };
QPushButton* AddStandardButton(QWidget* window, QBoxLayout* layout, TStandardButton kind,
                               const QString& hint = QString(), const QString& text = QString());

// The "Nápověda" button (btnNapoveda), pressed by F1 from anywhere in the window as well; which page
// it opens is the window's own.
QPushButton* AddHelpButton(QWidget* window, QBoxLayout* layout, const QString& hint = QString());

// The space that parts the groups of a column of buttons (those that close the window from those
// that change the list).
inline constexpr int kButtonGroupGap = 12;

// A column of a grid showing the field under the title, of the width given (the grid's own when 0).
TColumn* AddGridColumn(TVnDBGrid* grid, const QString& field, const QString& title, int width = 0);

// A colour-scheme button named as its component, appended to the layout (when given).
TSchemeButton* AddSchemeButton(QWidget* parent, QBoxLayout* layout, const char* name, const QString& caption);

// A read-only list grid over the source: whole rows selected, one column per (field, title).
TVnDBGrid* MakeListGrid(QWidget* parent, const char* name, TDataSource* source,
                        const std::vector<std::pair<QString, QString>>& columns);

// Makes the entry take at most maxLength characters and turn what is typed into upper case,
// as the code fields of the cards do.
void MakeCodeEdit(QLineEdit* edit, int maxLength);

// A one-line entry named as its component, taking at most maxLength characters (no limit of its
// own when 0), with the hint as its tool tip when given.
QLineEdit* TextEntry(QWidget* parent, const char* name, int maxLength = 0, const QString& hint = QString());

// Puts a stored text into an entry whose maximum is its column's length. QLineEdit cuts a longer text
// without a word, and OK would then store the cut one: a text stored longer than its column (by an
// older version's import or transfer, or by another program) widens the entry to its own length
// instead, so it shows whole and goes back as it was. A text that fits leaves the column's length in
// force, so nothing can be typed past it. The column's length is the maximum the entry had when it
// was first given a stored text, unless it is given here (an entry whose maximum the window changes).
void ShowStoredText(QLineEdit* edit, const QString& text, int columnLength = 0);

// The multi-line fields (notes, memos, rich text) named as their components. Tab and Shift+Tab go on
// to the next field and back, as from a one-line entry, so that a card can be walked through by keys
// alone and no tab is typed unseen into a note; Ctrl+Tab types a tab where one is wanted.
QPlainTextEdit* MemoEntry(QWidget* parent, const char* name, const QString& text = QString());
QTextEdit* RichTextEntry(QWidget* parent, const char* name);

// A one-line entry that shows a value the user cannot type over (he may still select and copy it).
QLineEdit* ReadOnlyEntry(QWidget* parent, const char* name);

// A numeric entry with the decimals it keeps and shows. The display format is given where a field
// shows its value its own way, else it follows the decimals (",0.00;-,0.00" for two, ",0;-,0"
// for none).
TCurrencyEdit* NumberEntry(QWidget* parent, const char* name, int decimals,
                           const QString& format = QString());

// A drop-down whose text may also be typed, at most maxLength characters; what is typed is kept
// as typed, never completed to nor replaced by a listed text.
QComboBox* TypedChoice(QWidget* parent, const char* name, int maxLength);

// A label of a single line; named as its component when it is one (a value the window changes).
QLabel* TextLabel(QWidget* parent, const QString& text, const char* name = nullptr);
// A label whose text breaks into lines at the label's width. Plain text like every label: a text of
// the window's own that carries markup says so.
QLabel* WrappedText(QWidget* parent, const QString& text, Qt::TextFormat format = Qt::PlainText);

// The search line of a list: the entry typed into and the hint how to close it, side by side and
// hidden until the list opens it. The entry is made here, or handed in when the list types into an
// entry of its own kind.
struct TSearchPanel {
    QWidget* panel = nullptr;
    QLineEdit* edit = nullptr;
    QLabel* hint = nullptr;
};
TSearchPanel MakeSearchPanel(QWidget* parent, const char* panelName, const char* editName,
                             const char* hintName, const QString& hintText, QLineEdit* edit = nullptr);

// A caption and its field on one row, as one widget to lay out; the field takes the width left.
QWidget* LabelledField(QWidget* parent, const QString& caption, QWidget* field);

// What Enter does while a button has the focus: presses it (Qt's way in a dialog), or goes on to
// the window, as it does from the fields around the button.
enum class TEnterOnButton { Presses, GoesToWindow };

// A narrow button beside a field ("...", "x", "i"), of the width given.
QPushButton* SmallButton(QWidget* parent, const char* name, const QString& text, int width,
                         const QString& hint = QString(), TEnterOnButton enter = TEnterOnButton::Presses);

// A check box named as its component.
QCheckBox* CheckOption(QWidget* parent, const char* name, const QString& caption);

// A drop-down list named as its component; the index of a text is the value stored for it.
QComboBox* Choice(QWidget* parent, const char* name, const QStringList& texts);

// Runs the action when Enter or Return is pressed in the grid, and keeps the key from the grid.
void OnEnterKey(TVnDBGrid* grid, std::function<void()> action);

// The code typed into a card, trimmed back into its entry. Empty means stop: the card is read-only
// (OK disabled), or the code is missing and the user has been told.
QString CheckedCode(QPushButton* okButton, QLineEdit* codeEdit);

// The search line of a list at work. OpenSearchPanel shows it with what was typed: the entry as wide
// as the grid's column it searches in, the text in it with the cursor at its end, the focus on it.
// CloseSearchPanel hides it when it is open and empties it without searching again; false when it
// was closed already (the focus is the caller's to put back on the list).
void OpenSearchPanel(const TSearchPanel& search, TVnDBGrid* grid, int column, const QString& typed);
bool CloseSearchPanel(const TSearchPanel& search);
// The usual way of a list's search line: a character typed into the grid opens it, Enter or leaving
// its entry closes it, and the focus goes back to the grid.
void AttachSearchPanel(TVnDBGrid* grid, const TSearchPanel& search, int column);
// What a list's search line finds: the first row of the grid's data whose field begins with the
// typed text, whatever its case; in a number or a date column the row with that value. A text
// that can be no number (or no date) of the column tells the user so, naming the column as its
// title shows it, and the list stays where it is; a number or a date still being typed ("-",
// "12,", "3.") finds nothing yet and says nothing. True when a row was found; a mark that a plain
// click left is then dropped, as a move by the arrow keys drops it.
bool LocateTyped(TVnDBGrid* grid, const QString& field, const QString& text);
// What the user is told: the column's title, then the text typed.
inline constexpr const char* kFindNumberOnly = "Ve sloupci \"%1\" lze hledat jen číslo, \"%2\" číslem není.";
inline constexpr const char* kFindDateOnly = "Ve sloupci \"%1\" lze hledat jen datum, \"%2\" datem není.";
