#include "platform/ui/FileDialogs.h"

#include <QFileDialog>
#include <QStringList>
#include <utility>

namespace {

TFileDialogHandler& Handler() {
    static TFileDialogHandler handler;
    return handler;
}

QString RealFileDialog(const TFileDialogRequest& r) {
    if (r.Kind == TFileDialogKind::Folder)
        return QFileDialog::getExistingDirectory(r.Parent, r.Title, r.Start, QFileDialog::ShowDirsOnly);
    const bool save = r.Kind == TFileDialogKind::Save;
    QFileDialog dialog(r.Parent, r.Title, r.Start, r.Filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!r.DefaultSuffix.isEmpty()) dialog.setDefaultSuffix(r.DefaultSuffix);
    if (r.ReadOnly) dialog.setOption(QFileDialog::ReadOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

}  // namespace

QString RunFileDialog(const TFileDialogRequest& request) {
    return Handler() ? Handler()(request) : RealFileDialog(request);
}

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

QString OpenFileDialog(QWidget* parent, const QString& title, const QString& start, const QString& filter) {
    TFileDialogRequest request = Request(TFileDialogKind::Open, parent, title, start);
    request.Filter = filter;
    return RunFileDialog(request);
}

QString SaveFileDialog(QWidget* parent, const QString& title, const QString& start, const QString& filter,
                       const QString& defaultSuffix) {
    TFileDialogRequest request = Request(TFileDialogKind::Save, parent, title, start);
    request.Filter = filter;
    request.DefaultSuffix = defaultSuffix;
    return RunFileDialog(request);
}

QString FolderDialog(QWidget* parent, const QString& title, const QString& start) {
    return RunFileDialog(Request(TFileDialogKind::Folder, parent, title, start));
}

TFileDialogHandler SetFileDialogHandler(TFileDialogHandler handler) {
    return std::exchange(Handler(), std::move(handler));
}

QString FileDialogFilter(const QString& filter) {
    const QStringList parts = filter.split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString name = parts[i].section('(', 0, 0).trimmed();
        filters << name + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    }
    return filters.join(";;");
}
