/*
 * Builds the template report engine on a workbook adapter and runs it on template bytes held in
 * memory. GenerateSheetReport lends the adapter a store over those bytes for one run alone.
 */
#include "exchange/SheetExport.h"

#include <QScopeGuard>

#include "XLSAdapter/USheetReport.h"
#include "XLSAdapter/XLSAdapter.h"
#include "XLSAdapter/XlsBaseTemplateStore.h"

TSheetReport* CreateSheetReport(QObject* owner) {
    auto* adapter = new TXLSAdapter(owner);
    adapter->setObjectName("XLSAdapter1");
    auto* report = new TSheetReport(owner);
    report->setObjectName("FCReport");
    report->Adapter = adapter;
    return report;
}

void SetSheetReportDataModule(TSheetReport& report, QObject* dataModule) { report.SetDataModule(dataModule); }

void GenerateSheetReport(TSheetReport& report, const QByteArray& workbookTemplate,
                         const QString& templateName, const QString& outputFile) {
    // Only a report whose adapter is a TXLSAdapter, as CreateSheetReport makes it, passes; any
    // other fails the assertion.
    auto* adapter = qobject_cast<TXLSAdapter*>(report.Adapter.data());
    Q_ASSERT(adapter);
    TXlsDataTemplateStore store(workbookTemplate, templateName);
    adapter->TemplateStore = &store;
    // The store lives in this frame: the guard clears the adapter's pointer on return or
    // exception, so no later run reads a store that is gone.
    const auto forget = qScopeGuard([adapter] { adapter->TemplateStore = nullptr; });
    report.Template = templateName;
    report.FileName = outputFile;
    report.GenerateReport();
}

void NameReportDataSet(QObject* owner, const QString& name, TDataSet* dataSet) {
    new TDataSetComponent(owner, name, dataSet);
}
