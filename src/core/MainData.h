#pragma once

#include <QImage>

#include "platform/data/DataSource.h"
#include "platform/data/MemTable.h"
#include "platform/db/ADOCommand.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/ADOQuery.h"

// The program's data layer: the connections, the shared queries and commands, and the memory tables
// that every subsystem works on. It holds data only; no window lives here.
//
// There is one per program run, made by start-up before the main window and gone after it, so
// every dataset closes while its connection and the platform under it still stand. `MainData()`
// reaches it; a static instance would leave the connections to close in an unknown order at exit.
class TMainData {
public:
    TMainData();
    ~TMainData();
    TMainData(const TMainData&) = delete;
    TMainData& operator=(const TMainData&) = delete;

    // Closes every dataset of the open firm before its connection goes.
    void CloseFirmDatasets();

    // Connections: the main database, the open firm, and an import source or transfer database.
    // They come first so that every dataset below is gone before its connection.
    TADOConnection ADOConGlobal;
    TADOConnection ADOConAgenda;
    TADOConnection ADOConImport;

    // List queries of the firm, shared by the lists and their cards.
    TADOQuery adqAdresar{&ADOConAgenda};
    TADOQuery adqNabidky{&ADOConAgenda};
    TADOQuery adqSklady{&ADOConAgenda};
    TADOQuery adqSkupiny{&ADOConAgenda};
    TADOQuery adqZasoby{&ADOConAgenda};
    TADOQuery adqCenSkup{&ADOConAgenda};
    TADOQuery adqCenHlad{&ADOConAgenda};
    TADOQuery adqNabSablony{&ADOConAgenda};

    // Scratch queries and commands: whoever uses one opens it, and closes it before returning.
    TADOQuery adqGlobalFree1{&ADOConGlobal};
    TADOQuery adqGlobalFree2{&ADOConGlobal};
    TADOQuery adqAgendaFree1{&ADOConAgenda};
    TADOQuery adqAgendaFree2{&ADOConAgenda};
    TADOCommand adcGlobal1;
    TADOCommand adcAgenda1;
    TADOCommand adcAgenda2;

    // Shared memory tables.
    TMemTable mtGridFields;
    TMemTable mtGridUserFields;
    TMemTable mtSkladPos;
    TMemTable mtSkupinaPos;
    TMemTable mtCenSkup;
    TMemTable mtCenSkupPol;
    TMemTable mtPoznSeznam;
    TMemTable mtPoznTisk;

    // The firm's logo, for the print data; empty when the firm has none.
    QImage imgLogo;
    TDataSource dsPoznSeznam;
};

// The data layer of the run. Only valid while one exists: asking before start-up made it, or after
// it went, is a fault of the caller and stops the program rather than hand out a dangling object.
TMainData& MainData();
// Whether the data layer stands: what outlives it asks before it lets go of its datasets.
[[nodiscard]] bool MainDataExists();
