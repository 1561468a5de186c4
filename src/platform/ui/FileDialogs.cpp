/*
 * Sends every file and folder chooser through RunFileDialog. The start is first resolved against
 * the purpose's remembered folder, then the installed handler, or else a real QFileDialog,
 * answers, and the answer's folder is remembered for that purpose. The handler and the folders are
 * function-local statics shared for the whole run. OpenFileDialog, SaveFileDialog and FolderDialog
 * only fill a request; FileDialogFilter turns pipe-separated pairs into Qt's filter form.
 */
#include "platform/ui/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <map>
#include <utility>

namespace {

TFileDialogHandler& Handler() {
    // Empty until one is installed, so RunFileDialog shows real dialogs by default.
    static TFileDialogHandler handler;
    return handler;
}

// Where each purpose's last chooser was answered, for this run of the program.
std::map<TFileDialogPurpose, QString>& LastFolders() {
    static std::map<TFileDialogPurpose, QString> folders;
    return folders;
}

QString PurposeFolder(TFileDialogPurpose purpose) {
    const auto found = LastFolders().find(purpose);
    // A remembered folder that no longer exists is passed over for the default.
    if (found != LastFolders().end() && QFileInfo(found->second).isDir()) return found->second;
    return DefaultFileDialogFolder();
}

// Qt's dialog reads an empty or relative start against the working folder, which is wherever the
// program was started from (the source checkout, say): nothing the user would look for there.
TFileDialogRequest WithStart(TFileDialogRequest request) {
    if (request.Start.isEmpty())
        request.Start = PurposeFolder(request.Purpose);
    else if (QDir::isRelativePath(request.Start))
        request.Start = PurposeFolder(request.Purpose) + '/' + request.Start;
    return request;
}

void Remember(const TFileDialogRequest& request, const QString& chosen) {
    // Choosers with no purpose, FolderDialog's among them, and cancelled ones leave the folders as
    // they were.
    if (request.Purpose == TFileDialogPurpose::None || chosen.isEmpty()) return;
    LastFolders()[request.Purpose] =
        request.Kind == TFileDialogKind::Folder ? QDir::cleanPath(chosen) : QFileInfo(chosen).absolutePath();
}

// A start whose folder is gone (a stick pulled out, a share renamed) would put the dialog into the
// working folder as well; the file it proposes keeps its name.
QString ExistingStart(const TFileDialogRequest& r) {
    const QFileInfo start(r.Start);
    if (start.isDir() || (r.Kind != TFileDialogKind::Folder && start.absoluteDir().exists())) return r.Start;
    const QString name = r.Kind == TFileDialogKind::Folder ? QString() : start.fileName();
    // Example: "E:/out/a.pdf" with E: gone becomes the documents folder plus "/a.pdf"; a folder
    // request falls back to the bare default.
    return name.isEmpty() ? DefaultFileDialogFolder() : DefaultFileDialogFolder() + '/' + name;
}

QString RealFileDialog(const TFileDialogRequest& r) {
    const QString start = ExistingStart(r);
    if (r.Kind == TFileDialogKind::Folder)
        return QFileDialog::getExistingDirectory(r.Parent, r.Title, start, QFileDialog::ShowDirsOnly);
    const bool save = r.Kind == TFileDialogKind::Save;
    QFileDialog dialog(r.Parent, r.Title, start, r.Filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!r.DefaultSuffix.isEmpty()) dialog.setDefaultSuffix(r.DefaultSuffix);
    if (r.ReadOnly) dialog.setOption(QFileDialog::ReadOnly);
    // A cancel, or an accept with no file, gives an empty path, which callers read as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

}  // namespace

QString RunFileDialog(const TFileDialogRequest& asked) {
    const TFileDialogRequest request = WithStart(asked);
    // The handler's answer is remembered just as a real dialog's would be.
    const QString chosen = Handler() ? Handler()(request) : RealFileDialog(request);
    Remember(request, chosen);
    return chosen;
}

QString DefaultFileDialogFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to home when the platform names no documents folder or that folder does not
    // exist.
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void ForgetFileDialogFolders() { LastFolders().clear(); }

namespace {

TFileDialogRequest Request(TFileDialogKind kind, QWidget* parent, const QString& title,
                           const QString& start) {
    TFileDialogRequest request;
    request.Kind = kind;
    request.Parent = parent;
    request.Title = title;
    request.Start = start;
    return request;
}

}  // namespace

QString OpenFileDialog(QWidget* parent, const QString& title, const QString& start, const QString& filter,
                       TFileDialogPurpose purpose) {
    TFileDialogRequest request = Request(TFileDialogKind::Open, parent, title, start);
    request.Filter = filter;
    request.Purpose = purpose;
    return RunFileDialog(request);
}

QString SaveFileDialog(QWidget* parent, const QString& title, const QString& start, const QString& filter,
                       const QString& defaultSuffix, TFileDialogPurpose purpose) {
    TFileDialogRequest request = Request(TFileDialogKind::Save, parent, title, start);
    request.Filter = filter;
    request.DefaultSuffix = defaultSuffix;
    request.Purpose = purpose;
    return RunFileDialog(request);
}

QString FolderDialog(QWidget* parent, const QString& title, const QString& start) {
    return RunFileDialog(Request(TFileDialogKind::Folder, parent, title, start));
}

TFileDialogHandler SetFileDialogHandler(TFileDialogHandler handler) {
    // Returns the old handler so the caller can put it back.
    return std::exchange(Handler(), std::move(handler));
}

QString FileDialogFilter(const QString& filter) {
    const QStringList parts = filter.split('|');
    QStringList filters;
    // Parts go in pairs; a trailing name without patterns is dropped, and an empty filter gives an
    // empty result.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // Example: "Texts (*.txt)|*.txt;*.csv|All|*.*" becomes "Texts (*.txt *.csv);;All (*.*)".
        const QString name = parts[i].section('(', 0, 0).trimmed();
        filters << name + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    }
    return filters.join(";;");
}
