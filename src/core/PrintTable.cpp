#include "core/PrintTable.h"

#include "platform/data/Field.h"
#include "platform/data/MemTable.h"

void CreatePrintTable(TMemTable& table, std::initializer_list<std::span<const TPrintField>> parts) {
    TFieldDefs& defs = table.FieldDefs();
    defs.Clear();
    for (const auto& part : parts)
        for (const TPrintField& f : part) defs.Add(QString::fromUtf8(f.Name), f.Type, f.Size);
    // Captions and formats belong to the fields, which exist only once the table is made.
    table.CreateTable();
    for (const auto& part : parts)
        for (const TPrintField& f : part) {
            TField* field = table.FieldByName(QString::fromUtf8(f.Name));
            if (f.Label) field->SetDisplayLabel(QString::fromUtf8(f.Label));
            if (f.Format) field->SetDisplayFormat(QString::fromUtf8(f.Format));
        }
}
