#include "platform/files/SharedRead.h"

#include <sys/stat.h>

#include <QFile>

#include "platform/files/FileUtils.h"

std::optional<qint64> OpenFileSize(int file) {
    struct stat st {};
    if (file < 0 || ::fstat(file, &st) != 0) return std::nullopt;
    return qint64(st.st_size);
}

QString NameInFolder(const TSharedFolder& folder, const QString& name) {
    if (!folder.IsOpen() || !IsPlainName(name)) return QString();
    if (folder.Taken(name)) return name;
    // Listed through the held folder: the names are that folder's whatever is swapped meanwhile.
    for (const QByteArray& entry : NamesInFolder(folder.Handle())) {
        const QString found = QFile::decodeName(entry);
        if (found.compare(name, Qt::CaseInsensitive) == 0) return found;
    }
    return QString();
}
