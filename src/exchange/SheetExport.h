#pragma once

#include <QByteArray>
#include <QString>

class QObject;
class TDataSet;
class TSheetReport;

// The window side's door to the template report engine. The engine and the control library each
// have their own colour type, so no window unit includes the engine: it reaches it only here.

// A report engine on a workbook adapter, both owned by owner.
TSheetReport* CreateSheetReport(QObject* owner);
// The object whose named datasets the templates read; null means the report's owner.
void SetSheetReportDataModule(TSheetReport& report, QObject* dataModule);
// Fills the template, whose bytes the caller has read from the file it opened, into a new file; the
// engine opens nothing by the template's name, which only appears in messages. Failures raise the
// engine's exceptions.
void GenerateSheetReport(TSheetReport& report, const QByteArray& workbookTemplate,
                         const QString& templateName, const QString& outputFile);
// Names a dataset among the owner's children, as a template names it.
void NameReportDataSet(QObject* owner, const QString& name, TDataSet* dataSet);
