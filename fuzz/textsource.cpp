// Feeds arbitrary bytes to the text (CSV) import source as a file in a folder of its own: its
// delimiter and header as the definition editor reads them, then every field of every row as text
// and as a number, the way a run reads them. A file the source cannot take must end in its own
// error, never in a crash, a hang or a field outside the text it read.
//
// Seeds: fuzz/seeds/textsource (scripts/fuzz textsource fuzz/seeds/textsource).
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

#include "import/ImportSources.h"

namespace {

const QString& SourceFile() {
    static QTemporaryDir* folder = new QTemporaryDir;
    static const QString path = folder->path() + "/cenik.csv";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QFile file(SourceFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(bytes);
    file.close();

    try {
        SplitTextHeader(ReadTextFirstLine(SourceFile()));
        if (OpenImportSource(SourceFile(), TImportSourceKind::Text) != 0) return 0;
        TImportSource& source = ImportConnection().Source();
        for (const QString& table : source.TableNames()) {
            const auto rows = source.ReadTable(table);
            for (int r = 0; r < rows->RecordCount(); ++r) {
                for (int c = 0; c < rows->Columns.size(); ++c) {
                    rows->Text(r, c);
                    try {
                        rows->Number(r, c);
                    } catch (const EImportSourceError&) {
                        // Text that is no number is the run's to report.
                    }
                }
            }
            for (const QString& column : rows->Columns) (void)rows->ColumnIndex(column);
        }
    } catch (const EImportSourceError&) {
    }
    ImportConnection().Close();
    return 0;
}
