#pragma once

#include <QString>
#include <functional>

class QWidget;

// Every file and folder chooser of the program opens through here, so that a test answers it in
// place of a person and no window of the program calls the file dialog itself.

enum class TFileDialogKind { Open, Save, Folder };

// The kinds of file the user comes back to: a chooser of one starts in the folder the last one was
// chosen in (for this run of the program) when its window has no path of its own to start from.
enum class TFileDialogPurpose { None, PrintExport, OfferPdf, TransferFile, ImportSource };

struct TFileDialogRequest {
    TFileDialogKind Kind = TFileDialogKind::Open;
    QWidget* Parent = nullptr;
    QString Title;
    // The folder it starts in, or the file it proposes. Empty, or a bare file name, starts in the
    // purpose's last folder, else in the user's documents (see DefaultFileDialogFolder); never in the
    // working folder, which is wherever the program happened to be started from.
    QString Start;
    // As the dialog takes it: "Text (*.a *.b);;Text (*.*)". Folders have none.
    QString Filter;
    // Put after a typed name that has no suffix of its own.
    QString DefaultSuffix;
    // The chooser only chooses: no renaming or deleting from inside it.
    bool ReadOnly = false;
    TFileDialogPurpose Purpose = TFileDialogPurpose::None;
};

// The chosen path, or empty when the user cancelled.
[[nodiscard]] QString RunFileDialog(const TFileDialogRequest& request);

// The user's documents folder when it exists, else the home folder.
[[nodiscard]] QString DefaultFileDialogFolder();
// A new session of choosers knows no last folders (tests start each case so).
void ForgetFileDialogFolders();

[[nodiscard]] QString OpenFileDialog(QWidget* parent, const QString& title, const QString& start,
                                     const QString& filter,
                                     TFileDialogPurpose purpose = TFileDialogPurpose::None);
[[nodiscard]] QString SaveFileDialog(QWidget* parent, const QString& title, const QString& start,
                                     const QString& filter, const QString& defaultSuffix = {},
                                     TFileDialogPurpose purpose = TFileDialogPurpose::None);
[[nodiscard]] QString FolderDialog(QWidget* parent, const QString& title, const QString& start);

// Answers every chooser in place of the real ones (an empty handler brings them back) and hands back
// the handler it replaced.
using TFileDialogHandler = std::function<QString(const TFileDialogRequest&)>;
TFileDialogHandler SetFileDialogHandler(TFileDialogHandler handler);

// A filter of "text|patterns|text|patterns" pairs, the patterns apart by ";", as the dialog takes it.
// The text's own bracket, if it has one, gives way to the patterns, which are what the dialog matches.
[[nodiscard]] QString FileDialogFilter(const QString& filter);
