/*
 * Reads and writes compound files through an in-memory tree of entries. In read mode a storage
 * parses the whole tree up front, from a path or from bytes. In create mode it builds the tree as
 * sub-storages and streams are opened, and Commit serialises it in one piece. OpenSubStorage and
 * CloseSubStorage move a cursor down and up the tree, keeping both a pointer stack and a path of
 * child indexes. TOle2Stream is a QBuffer over a stream's bytes; in create mode it hands them back
 * to the tree entry found by that path when it closes.
 */
#include "XLSAdapter/WOLE2Stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "XLSAdapter/XlsMessages.h"

TOle2Storage::TOle2Storage(const QString& fileName, QIODevice* targetStream, TMode mode)
    : mode_(targetStream ? Create : mode), fileName_(fileName), targetStream_(targetStream) {
    root_.Type = TCompoundEntryType::Root;
    if (mode_ == Create) {
        if (targetStream_) return;
        // O_EXCL makes this fail if the file already exists. The file is left empty, its content
        // is written only by Commit, and createdFile_ lets the destructor remove it if no commit
        // happens.
        int fd =
            ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) throw EOleError(QString::fromUtf8("Soubor \"%1\" nelze vytvořit.").arg(fileName));
        ::close(fd);
        createdFile_ = true;
        return;
    }
    // A signature check comes before the full parse.
    if (!StgIsStorageFile(fileName)) XlsError(XlsMessages::ErrInvalidFile, fileName);
    // A damaged container is an invalid workbook to the caller, not a platform failure.
    try {
        root_ = ReadCompoundFileFromPath(fileName);
    } catch (const EOleError&) {
        XlsError(XlsMessages::ErrInvalidFile, fileName);
    }
}

TOle2Storage::TOle2Storage(const QByteArray& bytes, const QString& name) : mode_(Read), fileName_(name) {
    if (!StgIsStorageData(bytes)) XlsError(XlsMessages::ErrInvalidFile, name);
    try {
        root_ = ReadCompoundFile(bytes);
    } catch (const EOleError&) {
        XlsError(XlsMessages::ErrInvalidFile, name);
    }
}

TOle2Storage::~TOle2Storage() {
    // Only a file this object created itself is removed. A read storage, or one writing to a
    // target device, deletes nothing.
    if (createdFile_ && !committed_) QFile::remove(fileName_);
}

TCompoundEntry* TOle2Storage::Child(const QString& name, TCompoundEntryType type) const {
    for (auto& c : storage_->Children)
        if (c.Type == type && CompareEntryNames(c.Name, name) == 0) return &c;
    return nullptr;
}

void TOle2Storage::OpenSubStorage(const QString& name) {
    TCompoundEntry* sub = Child(name, TCompoundEntryType::Storage);
    if (mode_ == Create) {
        // In create mode the name must be free among both the sub-storages and the streams.
        if (sub || Child(name, TCompoundEntryType::Stream))
            throw EOleError(QString::fromUtf8("Položka \"%1\" již v souboru existuje.").arg(name));
        TCompoundEntry e;
        e.Name = name;
        e.Type = TCompoundEntryType::Storage;
        storage_->Children.push_back(std::move(e));
        // This pointer is valid only until the vector grows again, which is why the index is
        // recorded in path_ as well.
        sub = &storage_->Children.back();
    } else if (!sub) {
        throw EOleError(QString::fromUtf8("Úložiště \"%1\" v souboru neexistuje.").arg(name));
    }
    // The child index is taken from the pointer's offset in its parent's vector.
    path_.push_back(size_t(sub - storage_->Children.data()));
    storageStack_.push_back(storage_);
    storage_ = sub;
}

TCompoundEntry* TOle2Storage::Resolve(const std::vector<size_t>& path) {
    TCompoundEntry* e = &root_;
    // Entries are only ever appended, never removed, so a recorded index still names the same
    // child.
    for (size_t i : path) e = &e->Children[i];
    return e;
}

void TOle2Storage::CloseSubStorage() {
    // At the root there is nothing to close, so the call does nothing.
    if (storageStack_.empty()) return;
    storage_ = storageStack_.back();
    storageStack_.pop_back();
    path_.pop_back();
}

TMsOleDirInfoArray TOle2Storage::GetDirectory() const {
    TMsOleDirInfoArray result;
    for (const auto& c : storage_->Children)
        result.push_back(
            {c.Name,
             c.Type == TCompoundEntryType::Storage ? TCompoundEntryType::Storage : TCompoundEntryType::Stream,
             quint32(c.Data.size())});
    return result;
}

void TOle2Storage::Commit() {
    // In read mode, or after a first commit, the call does nothing.
    if (mode_ != Create || committed_) return;
    if (targetStream_) {
        // The whole container is serialised in memory first. A short write to the device raises
        // ErrCantWrite.
        QByteArray bytes = WriteCompoundFile(root_);
        if (targetStream_->write(bytes) != bytes.size()) XlsError(XlsMessages::ErrCantWrite);
    } else {
        QByteArray bytes = WriteCompoundFile(root_);
        QFile f(fileName_);
        // Truncate overwrites the empty file that the constructor created.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() ||
            !f.flush())
            throw EOleError(QString::fromUtf8("Soubor \"%1\" nelze zapsat.").arg(fileName_));
    }
    committed_ = true;
}

TOle2Stream::TOle2Stream(TOle2Storage& storage, const QString& name) : storage_(storage) {
    if (storage.mode_ == TOle2Storage::Create) {
        if (storage.Child(name, TCompoundEntryType::Stream) ||
            storage.Child(name, TCompoundEntryType::Storage))
            throw EOleError(QString::fromUtf8("Položka \"%1\" již v souboru existuje.").arg(name));
        TCompoundEntry e;
        e.Name = name;
        e.Type = TCompoundEntryType::Stream;
        storage.storage_->Children.push_back(std::move(e));
        targetPath_ = storage.path_;
        // The path is saved rather than &Children.back(), because adding further siblings can move
        // this entry.
        targetPath_.push_back(storage.storage_->Children.size() - 1);
        // open_ is set only in create mode, so closing a read stream never writes back into the
        // tree.
        open_ = true;
        setBuffer(&bytes_);
        open(QIODevice::ReadWrite);
    } else {
        TCompoundEntry* e = storage.Child(name, TCompoundEntryType::Stream);
        if (!e) throw EOleError(QString::fromUtf8("Datový proud \"%1\" v souboru neexistuje.").arg(name));
        // Assigning a QByteArray shares its data until either side is modified.
        bytes_ = e->Data;
        setBuffer(&bytes_);
        open(QIODevice::ReadOnly);
    }
}

// The call is qualified with the class, so this class's hand-over runs even from the destructor.
TOle2Stream::~TOle2Stream() { TOle2Stream::close(); }

void TOle2Stream::close() {
    if (open_) {
        // The entry is found again by path, since its address may have changed. Clearing open_
        // makes a second close do nothing.
        storage_.Resolve(targetPath_)->Data = bytes_;
        open_ = false;
    }
    QBuffer::close();
}
