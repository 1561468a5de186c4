#pragma once

#include <stdio.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include "platform/files/SharedWrite.h"

// The user's own folder outside the data folder (his documents, say), holding files whose content
// is their own name. Whatever another station makes the program do must leave it as it was.
class TOutsideFolder {
public:
    TOutsideFolder(const QString& folder, const QStringList& names)
        : folder_(QDir::cleanPath(folder)), names_(names) {
        QDir().mkpath(folder_);
        for (const QString& name : names_) {
            QFile file(folder_ + "/" + name);
            if (file.open(QIODevice::WriteOnly)) file.write(name.toUtf8());
        }
    }
    const QString& Path() const { return folder_; }
    // Every file holds what it held and nothing new appeared.
    bool Untouched() const {
        QStringList found = QDir(folder_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QStringList expected = names_;
        found.sort();
        expected.sort();
        if (found != expected) return false;
        for (const QString& name : names_) {
            QFile file(folder_ + "/" + name);
            if (!file.open(QIODevice::ReadOnly) || file.readAll() != name.toUtf8()) return false;
        }
        return true;
    }

private:
    QString folder_;
    QStringList names_;
};

// Another station swapping a folder for a link to somewhere else: the folder is moved aside (to its
// name + ".stranou") and the link takes its name.
inline bool SwapFolderForLink(const QString& folder, const QString& elsewhere) {
    const QString clean = QDir::cleanPath(folder);
    return ::rename(QFile::encodeName(clean).constData(),
                    QFile::encodeName(clean + ".stranou").constData()) == 0 &&
           QFile::link(QDir::cleanPath(elsewhere), clean);
}

// The swap made at the worst moment: right after the program's walk has reached the folder (for the
// `reach`-th time), before it acts there.
class TSwapOnReach {
public:
    TSwapOnReach(const QString& folder, const QString& elsewhere, int reach = 1) {
        TSharedFolder::AfterReach = [this, folder, elsewhere, reach](const QString& reached) {
            if (QDir::cleanPath(reached) != QDir::cleanPath(folder) || ++seen_ != reach) return;
            done_ = SwapFolderForLink(folder, elsewhere);
        };
    }
    ~TSwapOnReach() { TSharedFolder::AfterReach = nullptr; }
    TSwapOnReach(const TSwapOnReach&) = delete;
    TSwapOnReach& operator=(const TSwapOnReach&) = delete;
    bool Done() const { return done_; }

private:
    int seen_ = 0;
    bool done_ = false;
};
