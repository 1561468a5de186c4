#pragma once

// The firm and the text file of the item-import benchmarks: one sheet, one group, one price group,
// and a price list of a given number of lines, written in a temporary folder removed with it.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "BenchFirm.h"
#include "app/Main.h"
#include "core/DataFolder.h"
#include "core/Locks.h"
#include "core/MainData.h"
#include "core/Session.h"
#include "demo/DbTemplates.h"
#include "import/ImportRun.h"
#include "platform/db/ADOConnection.h"
#include "platform/ui/Dialogs.h"

// Notes when each phase of the last run began and when the run ended, for the printed split.
inline QElapsedTimer g_clock;
inline qint64 g_phaseOne = 0, g_phaseTwo = 0, g_end = 0;

class TNoProtocol final : public IImportProtocol {
public:
    void AddProtocolLine(const QString& text, TProtocolKind) override {
        if (text == QString::fromUtf8(kItemRunPhaseOne)) g_phaseOne = g_clock.nsecsElapsed();
        if (text == QString::fromUtf8(kItemRunPhaseTwo)) g_phaseTwo = g_clock.nsecsElapsed();
        if (text.startsWith(QString::fromUtf8(kRunSourceCount))) g_end = g_clock.nsecsElapsed();
    }
    void SetProgressMax(int m) override { max_ = m; }
    void SetProgress(int) override {}
    int ProgressMax() const override { return max_; }

private:
    int max_ = 100;
};

class ImportFirm : public TBenchFirm {
public:
    // A firm with one sheet, one group and one price group, and a text file of `items` lines.
    explicit ImportFirm(int items) {
        TADOConnection& con = MainData().ADOConAgenda;
        con.Execute("INSERT INTO Sklady (Nazev, Poradi) VALUES ('Elektroinstalace', 1)");
        con.Execute("INSERT INTO Skupiny (Sklad, Nazev, Zakladni) VALUES (1, 'Kabely a vodiče', False)");
        con.Execute(
            "INSERT INTO CenSkup (Zkratka, Popis, Vlastni, SDPH, Prepocitat, Marze, Rabat, Zaok, TypHodnoty) "
            "VALUES ('MAT', 'Materiál', 1, 0, 1, 0, 0, 0, 0)");

        QFile csv(CsvPath());
        csv.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QByteArray text = "Kod;Nazev;MJ;Nakup;Cena\n";
        for (int i = 0; i < items; ++i) {
            text += QStringLiteral("K%1;Kabel CYKY-J 3x%2 – položka č. %1;m;%3;%4\n")
                        .arg(i)
                        .arg(i % 7 + 1)
                        .arg(QString::number(i * 0.5 + 0.25, 'f', 2).replace('.', ','))
                        .arg(QString::number(i * 0.8 + 1.5, 'f', 2).replace('.', ','))
                        .toUtf8();
            if (text.size() > (1 << 20)) {
                csv.write(text);
                text.clear();
            }
        }
        csv.write(text);

        def_.Source = TImportSourceKind::Text;
        def_.FileName = CsvPath();
        def_.IDListu = 1;
        def_.IDSkup = 1;
        auto column = [](const char* name) { return TMappedField{true, TFieldSource::Column, name, {}, 0}; };
        def_.Items[ifKatalog] = column("Kod");
        def_.Items[ifPopis] = column("Nazev");
        def_.Items[ifTextMJ] = column("MJ");
        def_.Items[ifNakCena] = column("Nakup");
        def_.Items[ifProdCena] = column("Cena");
        def_.Items[ifSazbaDPH] = {true, TFieldSource::Fixed, {}, {}, 21};
        def_.CheckCenSkup = true;
        def_.CenSkupina = "MAT";
        def_.CheckPrepocitat = true;
    }
    QString CsvPath() const { return Folder() + "cenik.csv"; }

    void ClearItems() { MainData().ADOConAgenda.Execute("DELETE FROM Zasoby"); }
    int Import() {
        Session().ChangeStampsSuspended = true;
        g_clock.start();
        TNoProtocol protocol;
        const int result = ImportPriceListItems(def_, protocol);
        Session().ChangeStampsSuspended = false;
        return result;
    }

private:
    TImportDefinition def_;
};
