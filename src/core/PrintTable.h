#pragma once

#include <initializer_list>
#include <span>

#include "platform/data/FieldType.h"

class TMemTable;

// The memory tables that report layouts and export files read are described as lists of fields;
// this makes a table from such lists, so every print data builder names, sizes and captions its
// fields the same way. It knows no report and no table of the firm.

// One field of a print table: what report layouts and export files know it by, and the caption and
// display format they show it with (none when null).
struct TPrintField {
    const char* Name;
    TFieldType Type;
    int Size;
    const char* Label;
    const char* Format = nullptr;
};

// Makes the table of the fields of the parts, in the parts' order; the fields it had before go.
void CreatePrintTable(TMemTable& table, std::initializer_list<std::span<const TPrintField>> parts);
