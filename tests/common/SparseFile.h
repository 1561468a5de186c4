#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QString>

// A file that claims a size far beyond any sane one and costs no disk: nothing but a hole, and the
// bytes given at its start (a picture's header, say), so that whatever reads it as far as the header
// takes it for what it claims to be.
inline constexpr qint64 kSparseHugeSize = qint64(50) * 1024 * 1024 * 1024;

inline bool MakeSparseFile(const QString& path, const QByteArray& start = QByteArray(),
                           qint64 size = kSparseHugeSize) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = ::write(fd, start.constData(), size_t(start.size())) == start.size() &&
                    ::ftruncate(fd, off_t(size)) == 0;
    return ::close(fd) == 0 && ok;
}
