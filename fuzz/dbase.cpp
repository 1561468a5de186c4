// Feeds arbitrary bytes to the dBase import source: a table and, where the first byte asks for
// one, the memo file beside it (dBase "name.dbt" or FoxPro "name.fpt"). Its columns and every row
// are read as a run reads them. Every place and length in both files comes from outside: a damaged
// pair must end in the source's own error, never in a read past what the files hold.
//
// Input: one byte choosing the memo file, two bytes (little-endian) giving the table's length,
// the table, then the memo file. Seeds: fuzz/seeds/dbase (scripts/fuzz dbase fuzz/seeds/dbase).
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>

#include "import/ImportSources.h"

namespace {

constexpr size_t kHeaderBytes = 3;

const QDir& Folder() {
    static QTemporaryDir* folder = new QTemporaryDir;
    static const QDir dir(folder->path());
    return dir;
}

bool WriteFile(const QString& name, const QByteArray& bytes) {
    QFile file(Folder().filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(bytes) == bytes.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeaderBytes) return 0;
    const size_t tableSize = std::min<size_t>(size - kHeaderBytes, data[1] | size_t(data[2]) << 8);
    const char* table = reinterpret_cast<const char*>(data + kHeaderBytes);
    const QByteArray dbf(table, static_cast<qsizetype>(tableSize));
    const QByteArray memo(table + tableSize, static_cast<qsizetype>(size - kHeaderBytes - tableSize));

    QFile::remove(Folder().filePath("zbozi.dbt"));
    QFile::remove(Folder().filePath("zbozi.fpt"));
    if (!WriteFile("zbozi.dbf", dbf)) return 0;
    switch (data[0] % 3) {
        case 1:
            if (!WriteFile("zbozi.dbt", memo)) return 0;
            break;
        case 2:
            if (!WriteFile("zbozi.fpt", memo)) return 0;
            break;
        default:
            break;
    }

    if (OpenImportSource(Folder().filePath("zbozi.dbf"), TImportSourceKind::DBase) != 0) return 0;
    try {
        TImportSource& source = ImportConnection().Source();
        for (const QString& name : source.TableNames()) {
            source.ColumnNames(name);
            const auto rows = source.ReadTable(name);
            for (int r = 0; r < rows->RecordCount(); ++r) {
                for (int c = 0; c < rows->Columns.size(); ++c) rows->Text(r, c);
            }
        }
    } catch (const EImportSourceError&) {
    }
    ImportConnection().Close();
    return 0;
}
