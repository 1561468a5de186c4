/*
 * A line edit for a folder path with a trailing browse button; Browse asks ChooseFolder, which
 * defaults to FolderDialog and may be replaced, and writes the answer with a trailing slash.
 */
#include "platform/ui/DirectoryEdit.h"

#include <QAction>
#include <QDir>
#include <QStyle>

#include "platform/ui/FileDialogs.h"

TDirectoryEdit::TDirectoryEdit(QWidget* parent) : QLineEdit(parent) {
    browseAction_ = addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    browseAction_->setObjectName("acProchazet");
    connect(browseAction_, &QAction::triggered, this, [this] { Browse(); });
    ChooseFolder = [](QWidget* owner, const QString& title, const QString& start) {
        return FolderDialog(owner, title, start);
    };
}

bool TDirectoryEdit::Browse() {
    if (isReadOnly() || !isEnabled() || !ChooseFolder) return false;
    const QString current = text().trimmed();
    // A text naming no existing folder starts the chooser in the home folder.
    const QString start = !current.isEmpty() && QDir(current).exists() ? current : QDir::homePath();
    const QString chosen = ChooseFolder(this, dialogTitle_, start);
    if (chosen.isEmpty()) return false;
    setText(WithTrailingSlash(chosen));
    return true;
}

QString WithTrailingSlash(const QString& folder) {
    // Example: "C:\Data" becomes "C:/Data/"; an empty text stays empty rather than becoming "/".
    if (folder.isEmpty()) return folder;
    QString result = QDir::fromNativeSeparators(folder);
    if (!result.endsWith(QLatin1Char('/'))) result += QLatin1Char('/');
    return result;
}
