/*
 * Loads the entries of an OLE2 compound file into a tree of named streams and storages and writes
 * such a tree back out. It also serves one template from bytes already in memory and finds
 * template files on a search path. Loading and saving recurse, pairing every sub-storage open with
 * a close.
 */
#include "XLSAdapter/XlsBaseTemplateStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include "XLSAdapter/WOLE2Stream.h"
#include "XLSAdapter/XlsMessages.h"

// Items sit behind unique_ptr, so references returned earlier stay valid when later Add calls grow
// the vector.
TXlsStorage& TXlsStorageList::Add() {
    items_.push_back(std::make_unique<TXlsStorage>());
    return *items_.back();
}

void TXlsStorageList::LoadEntries(TOle2Storage& storage) {
    for (const TMsOleDirInfo& info : storage.GetDirectory()) {
        if (info.DirType == TCompoundEntryType::Storage) {
            TXlsStorage& item = Add();
            item.Name = info.Name;
            storage.OpenSubStorage(info.Name);
            // Leave the sub-storage also when loading it fails, so the stack stays balanced.
            const auto leave = qScopeGuard([&storage] { storage.CloseSubStorage(); });
            item.Children.LoadEntries(storage);
        } else if (info.DirType == TCompoundEntryType::Stream) {
            // The stream is opened before Add, so if opening it fails no item has been added.
            TOle2Stream stream(storage, info.Name);
            TXlsStorage& item = Add();
            item.Data = stream.data();
            item.Name = info.Name;
        }
    }
}

void TXlsStorageList::LoadFromFile(const QString& fileName) {
    Clear();
    TOle2Storage storage(fileName, nullptr, TOle2Storage::Read);
    LoadEntries(storage);
}

void TXlsStorageList::LoadFromData(const QByteArray& bytes, const QString& name) {
    Clear();
    TOle2Storage storage(bytes, name);
    LoadEntries(storage);
}

// Searches only the top level, not Children; when nothing matches, XlsError throws, so no value is
// returned.
QByteArray& TXlsStorageList::FindStream(const QString& name) const {
    for (const auto& item : items_)
        if (item->Name == name) return item->Data;
    XlsError(XlsMessages::ErrCantOpenStream, name);
}

void TXlsStorage::SaveToStorage(TOle2Storage& storage) const {
    // Data is tested first: an entry with bytes is written as a stream even if it also has
    // children.
    if (!Data.isEmpty()) {
        TOle2Stream stream(storage, Name);
        if (stream.write(Data) != Data.size()) XlsError(XlsMessages::ErrCantWrite);
    } else if (Children.Count() > 0) {
        storage.OpenSubStorage(Name);
        // The catch closes the sub-storage before rethrowing, keeping opens and closes paired.
        try {
            for (int i = 0; i < Children.Count(); ++i) Children[i].SaveToStorage(storage);
        } catch (...) {
            storage.CloseSubStorage();
            throw;
        }
        storage.CloseSubStorage();
    }
}

TXlsStorageList* TXlsDataTemplateStore::GetStorages(const QString& fileName) {
    if (fileName != name_) XlsError(XlsMessages::ErrCantFindFile, fileName);
    // The bytes are parsed on the first call only; later calls return the same list.
    if (!storages_) {
        auto storages = std::make_unique<TXlsStorageList>();
        storages->LoadFromData(bytes_, name_);
        storages_ = std::move(storages);
    }
    return storages_.get();
}

QString FindWorkbookOnPath(const QString& name) {
    QString file = name;
    // Only an empty suffix gets ".xls": "report" becomes "report.xls", while "report." and
    // "data.bin" stay as given.
    if (QFileInfo(file).suffix().isEmpty() && !file.endsWith('.')) file += QStringLiteral(".xls");
    auto found = [](const QString& path) { return QFileInfo(path).isFile(); };
    if (QFileInfo(file).isAbsolute()) {
        if (found(file)) return QFileInfo(file).absoluteFilePath();
    } else {
        QStringList dirs{QCoreApplication::applicationDirPath(), QDir::currentPath()};
        // PATH is split on ':' with empty parts dropped; directories are tried in list order, and
        // the first existing file wins.
        dirs += QString::fromLocal8Bit(qgetenv("PATH")).split(':', Qt::SkipEmptyParts);
        for (const QString& dir : dirs) {
            QString path = QDir(dir).filePath(file);
            if (found(path)) return QFileInfo(path).absoluteFilePath();
        }
    }
    XlsError(XlsMessages::ErrCantFindFile, name);
}
