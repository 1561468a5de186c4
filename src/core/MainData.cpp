// The one data layer of the run: made once, reachable from everywhere, gone before the platform.

#include "core/MainData.h"

#include <QtGlobal>

#include "core/DbSchema.h"
#include "core/Locks.h"
#include "core/Poznamky.h"
#include "core/UserSettings.h"

namespace {

TMainData* g_mainData = nullptr;

}  // namespace

TMainData::TMainData() {
    // Two at once would leave half the program on one and half on the other.
    if (g_mainData) qFatal("TMainData: the program's data layer exists already");
    adcGlobal1.Connection = &ADOConGlobal;
    adcAgenda1.Connection = &ADOConAgenda;
    adcAgenda2.Connection = &ADOConAgenda;
    // Every change made on the firm connection stamps its table for the other stations.
    HookChangeStamps(ADOConAgenda);
    ADOConAgenda.ColumnDisplayFormat = FirmColumnDisplayFormat;
    // Whoever uses the firm's scratch query next must not inherit a filter set by the last user.
    adqAgendaFree1.AfterClose = [this](TDataSet*) {
        adqAgendaFree1.SetFiltered(false);
        adqAgendaFree1.SetFilter(QString());
    };
    CreateNoteListFields(mtPoznSeznam);
    mtPoznSeznam.Close();
    dsPoznSeznam.SetDataSet(&mtPoznSeznam);
    g_mainData = this;
}

TMainData::~TMainData() {
    ForgetSessionState();
    g_mainData = nullptr;
}

void TMainData::CloseFirmDatasets() {
    for (TADOQuery* query : {&adqAdresar, &adqNabidky, &adqSklady, &adqSkupiny, &adqZasoby, &adqCenSkup,
                             &adqCenHlad, &adqNabSablony, &adqAgendaFree1, &adqAgendaFree2})
        query->Close();
}

TMainData& MainData() {
    if (!g_mainData) qFatal("MainData: the program's data layer is not there");
    return *g_mainData;
}

bool MainDataExists() { return g_mainData != nullptr; }
