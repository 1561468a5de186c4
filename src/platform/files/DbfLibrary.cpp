// The dBase functions of shapelib that the import sources call, defined here under the library's own
// names so that those sources read as plain calls into it. Each one hands the call on to the library,
// which is opened at the first DBFOpen instead of at every start of the program. The program does not
// link shapelib: a function used elsewhere and missing here fails the link instead of the import.
//
// Without the library DBFOpen answers null, as for a file it cannot read, and the import reports the
// table as unreadable; every other function needs the handle only DBFOpen gives.

#include <shapefil.h>

#include <cassert>

#include "platform/files/SharedLibrary.h"

namespace {

struct TDbfFunctions {
    decltype(&DBFOpen) Open = nullptr;
    decltype(&DBFClose) Close = nullptr;
    decltype(&DBFGetCodePage) GetCodePage = nullptr;
    decltype(&DBFGetFieldCount) GetFieldCount = nullptr;
    decltype(&DBFGetFieldIndex) GetFieldIndex = nullptr;
    decltype(&DBFGetFieldInfo) GetFieldInfo = nullptr;
    decltype(&DBFGetNativeFieldType) GetNativeFieldType = nullptr;
    decltype(&DBFGetRecordCount) GetRecordCount = nullptr;
    decltype(&DBFIsAttributeNULL) IsAttributeNULL = nullptr;
    decltype(&DBFIsRecordDeleted) IsRecordDeleted = nullptr;
    decltype(&DBFReadDoubleAttribute) ReadDoubleAttribute = nullptr;
    decltype(&DBFReadStringAttribute) ReadStringAttribute = nullptr;
    decltype(&DBFReadTuple) ReadTuple = nullptr;
};

const TDbfFunctions* Dbf() {
    static TSharedLibrary library(VN_LIBSHP_SONAME);
    return LoadFunctions<TDbfFunctions>(library, [](TSharedLibrary& lib, TDbfFunctions& f) {
        return lib.Bind(f.Open, "DBFOpen") && lib.Bind(f.Close, "DBFClose") &&
               lib.Bind(f.GetCodePage, "DBFGetCodePage") && lib.Bind(f.GetFieldCount, "DBFGetFieldCount") &&
               lib.Bind(f.GetFieldIndex, "DBFGetFieldIndex") && lib.Bind(f.GetFieldInfo, "DBFGetFieldInfo") &&
               lib.Bind(f.GetNativeFieldType, "DBFGetNativeFieldType") &&
               lib.Bind(f.GetRecordCount, "DBFGetRecordCount") &&
               lib.Bind(f.IsAttributeNULL, "DBFIsAttributeNULL") &&
               lib.Bind(f.IsRecordDeleted, "DBFIsRecordDeleted") &&
               lib.Bind(f.ReadDoubleAttribute, "DBFReadDoubleAttribute") &&
               lib.Bind(f.ReadStringAttribute, "DBFReadStringAttribute") &&
               lib.Bind(f.ReadTuple, "DBFReadTuple");
    });
}

// The functions of a table that DBFOpen opened, so the library is there.
const TDbfFunctions& Opened() {
    assert(Dbf());
    return *Dbf();
}

}  // namespace

DBFHandle DBFOpen(const char* pszDBFFile, const char* pszAccess) {
    const TDbfFunctions* dbf = Dbf();
    return dbf ? dbf->Open(pszDBFFile, pszAccess) : nullptr;
}

void DBFClose(DBFHandle hDBF) { Opened().Close(hDBF); }

const char* DBFGetCodePage(DBFHandle psDBF) { return Opened().GetCodePage(psDBF); }

int DBFGetFieldCount(DBFHandle psDBF) { return Opened().GetFieldCount(psDBF); }

int DBFGetFieldIndex(DBFHandle psDBF, const char* pszFieldName) {
    return Opened().GetFieldIndex(psDBF, pszFieldName);
}

DBFFieldType DBFGetFieldInfo(DBFHandle psDBF, int iField, char* pszFieldName, int* pnWidth, int* pnDecimals) {
    return Opened().GetFieldInfo(psDBF, iField, pszFieldName, pnWidth, pnDecimals);
}

char DBFGetNativeFieldType(DBFHandle hDBF, int iField) { return Opened().GetNativeFieldType(hDBF, iField); }

int DBFGetRecordCount(DBFHandle psDBF) { return Opened().GetRecordCount(psDBF); }

int DBFIsAttributeNULL(DBFHandle hDBF, int iShape, int iField) {
    return Opened().IsAttributeNULL(hDBF, iShape, iField);
}

int DBFIsRecordDeleted(DBFHandle psDBF, int iShape) { return Opened().IsRecordDeleted(psDBF, iShape); }

double DBFReadDoubleAttribute(DBFHandle hDBF, int iShape, int iField) {
    return Opened().ReadDoubleAttribute(hDBF, iShape, iField);
}

const char* DBFReadStringAttribute(DBFHandle hDBF, int iShape, int iField) {
    return Opened().ReadStringAttribute(hDBF, iShape, iField);
}

const char* DBFReadTuple(DBFHandle psDBF, int hEntity) { return Opened().ReadTuple(psDBF, hEntity); }
