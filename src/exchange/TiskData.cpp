// The report-program bridge: what a job hands over (the system data file and the report data file
// of the current report, filled by the source the dialog was opened on) and how the report program
// is started and waited for. Data files are written with fresh names for every job and live until
// the dialog closes, so that a program still reading one never finds it gone.

#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSpinBox>
#include <QThread>

#include "core/DataFolder.h"
#include "core/Session.h"
#include "core/Upgrade.h"
#include "core/UserSettings.h"
#include "core/Working.h"
#include "exchange/MemTable2DotNet.h"
#include "exchange/Tisk.h"
#include "platform/data/Field.h"
#include "platform/files/FileUtils.h"
#include "platform/files/SharedRead.h"
#include "platform/files/SharedWrite.h"
#include "platform/ui/Dialogs.h"
#include "pricelist/PriceListApi.h"
#include "widgets/VnDBGrids.h"

namespace {

// The report data file takes the source's tables as they are handed over.
class TBuilderTables : public TReportTables {
public:
    explicit TBuilderTables(TMemTable2DotNetBuilder& builder) : builder_(builder) {}
    void AddTable(const QString& name, TMemTable& table) override { builder_.AddTable(name, table); }
    void AddRelation(const QString& relationName, const QString& parentTable, const QString& parentField,
                     const QString& childTable, const QString& childField) override {
        builder_.AddRelation(relationName, parentTable, parentField, childTable, childField);
    }

private:
    TMemTable2DotNetBuilder& builder_;
};

}  // namespace

// ---- the bridge

std::function<TReportProgramEnd(const QString&, const QStringList&)> ReportProgramRunner =
    [](const QString& program, const QStringList& arguments) {
        TReportProgramEnd end;
        QProcess process;
        // Its standard error carries the reason of a job it did not take over; the rest may go to
        // the terminal as before.
        process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        process.start(program, arguments);
        if (!process.waitForStarted()) return end;
        end.Started = true;
        // The windows stay alive while the report program works: its preview may take long.
        while (!process.waitForFinished(10)) {
            if (process.state() == QProcess::NotRunning) break;
            QApplication::processEvents();
        }
        end.Crashed = process.exitStatus() != QProcess::NormalExit;
        end.ExitCode = process.exitCode();
        end.ErrorText = QString::fromUtf8(process.readAllStandardError()).trimmed();
        return end;
    };

QString ReportProgramPath() { return Session().ProgramFolder + "zelvorn"; }

bool TfrmTisk::SaveReportDataFile(TMemTable2DotNetBuilder& builder, const QString& path) {
    if (builder.SaveToFile(path)) return true;
    ShowError(QString::fromUtf8(kTempWriteFailed).arg(path, builder.ErrorText()));
    return false;
}

void TfrmTisk::FillReportData(TMemTable2DotNetBuilder& builder) {
    TBuilderTables tables(builder);
    if (source_.FillTables) source_.FillTables(CurrentKind(), tables);
}

int TfrmTisk::PrepareReportData(const QString& operationType, const QString& exportFile) {
    if (mtSestava.IsEmpty()) return -1;
    const QString name = CurrentSoubor() + ".FRX";
    // PRINT is reached from the data folder as every other route reaches it, and only a layout
    // standing there as a file of its own counts: the report program walks the same way again, so a
    // folder swapped for a link in between leads it nowhere.
    TSharedFolder print;
    QString found;
    switch (FindPrintFile(print, name, found)) {
        case TPrintFile::Found:
            break;
        case TPrintFile::NotRegular:
            // A reinstall would not turn a link or a folder back into a file.
            ShowWarning(QString::fromUtf8(kLayoutNotRegular)
                            .arg(Session().PrintFolder + (found.isEmpty() ? name : found)));
            return -1;
        default:
            ShowWarning(QString::fromUtf8(kLayoutNotFound).arg(Session().PrintFolder + name) +
                        (CurrentOriginal() ? QString::fromUtf8(kReinstall) : QString()));
            return -1;
    }
    const QString layout = Session().PrintFolder + found;
    TWorkingShown working(QString::fromUtf8(kPreparingReport));
    QDir().mkpath(Session().PrivateTempFolder);
    SystemDataFile = Session().PrivateTempFolder + NewGuidString();
    ReportDataFile = Session().PrivateTempFolder + NewGuidString();
    RegisterTempFile(SystemDataFile);
    RegisterTempFile(ReportDataFile);

    TMemTable info;
    TFieldDefs& defs = info.FieldDefs();
    defs.Add("OperationType", ftString, 255);
    defs.Add("ReportFileName", ftString, 255);
    defs.Add("PrinterName", ftString, 255);
    defs.Add("PageRangeFrom", ftInteger);
    defs.Add("PageRangeTo", ftInteger);
    defs.Add("PageCopies", ftInteger);
    defs.Add("ExportFileName", ftString, 255);
    // The report program names its preview by the report as the list here shows it.
    defs.Add("ReportName", ftString, 50);
    // The firm's folders the report program may take the layout and its pictures from, and the
    // folder its walks start at; it takes nothing from anywhere else.
    defs.Add("DataFolder", ftString, 255);
    defs.Add("PictureFolder", ftString, 255);
    info.CreateTable();
    info.Append();
    info.FieldByName("OperationType")->SetAsString(operationType);
    info.FieldByName("ReportFileName")->SetAsString(layout);
    info.FieldByName("PrinterName")->SetAsString(ComboBoxPrinter1->SelectedPrinterName());
    info.FieldByName("PageRangeFrom")->SetAsInteger(edtOdStr->value());
    info.FieldByName("PageRangeTo")->SetAsInteger(edtDoStr->value());
    info.FieldByName("PageCopies")->SetAsInteger(edtPocetKopii->value());
    info.FieldByName("ExportFileName")->SetAsString(operationType == "PDFEXPORT" ? exportFile : QString());
    info.FieldByName("ReportName")->SetAsString(mtSestava.FieldByName("Nazev")->AsString());
    info.FieldByName("DataFolder")->SetAsString(SharedRootOf(Session().PrintFolder));
    info.FieldByName("PictureFolder")->SetAsString(PictureStoreFolder());
    info.Post();
    TMemTable2DotNetBuilder system("SystemDataset");
    system.AddTable("Info", info);
    if (!SaveReportDataFile(system, SystemDataFile)) return -1;

    TMemTable2DotNetBuilder report("ReportDataset");
    FillReportData(report);
    return SaveReportDataFile(report, ReportDataFile) ? 0 : -1;
}

bool TfrmTisk::RunReportPrinter() {
    SetDialogPanelsEnabled(false);
    const QString program = ReportProgramPath();
    // Each path travels between its two markers, so blanks in it need no quoting.
    const QStringList arguments = {"?SYSTEMDATA=" + SystemDataFile + "?SYSTEMDATA",
                                   "?REPORTDATA=" + ReportDataFile + "?REPORTDATA"};
    const TReportProgramEnd end = ReportProgramRunner(program, arguments);
    SetDialogPanelsEnabled(true);
    if (!end.Started) {
        ShowError(QString::fromUtf8(kProgramStartFailed).arg(program));
        return false;
    }
    // A job done or told by the program itself may still have left lines for the log (a picture its
    // layout names that it did not print); they go into this program's log.
    const bool told =
        !end.Crashed && (end.ExitCode == kReportProgramDone || end.ExitCode == kReportProgramFailed);
    if (told && !end.ErrorText.isEmpty())
        for (const QString& line : end.ErrorText.split('\n', Qt::SkipEmptyParts))
            qInfo().noquote() << QString::fromUtf8(kReportProgramLog).arg(line);
    if (!end.Crashed && end.ExitCode == kReportProgramDone) return true;
    // A job that failed is no print: nobody is asked to mark the offer as sent, and no e-mail goes
    // out without its PDF. The program has said why itself, unless it could not take the job over.
    if (!told) {
        QString text = QString::fromUtf8(kProgramEndedWithError).arg(program);
        if (!end.ErrorText.isEmpty()) text += "\r" + end.ErrorText;
        ShowError(text);
    }
    return false;
}

void TfrmTisk::Finish() {
    if (finished_) return;
    finished_ = true;
    if (source_.CloseTables) source_.CloseTables();
    if (mtSestavaTag == 1) WriteDefinitions();
    if (!pendingReport_.isEmpty() && DefaultReportSetting(module_))
        SaveUserSetting(DefaultReportSetting(module_), pendingReport_);
    if (IsExportModule(module_))
        SaveUserSetting(SecondSetting(module_), edtExportSoubor->text());
    else if (printerChosen_ && SecondSetting(module_))
        SaveUserSetting(SecondSetting(module_), QString::number(pendingPrinter_));
    DeleteTempFiles();
}
