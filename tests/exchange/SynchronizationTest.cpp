// The transfer of the address book and the price list between two firm databases: the file the
// export writes, the refusals of the import, the merge by RepID and by code, and the firm left as it
// was when the merge fails on the way.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <map>
#include <set>

#include "common/EditedTransferFile.h"
#include "common/OtherProgram.h"
#include "common/PlantedLink.h"
#include "common/TempDir.h"
#include "core/DataFolder.h"
#include "core/DbSchema.h"
#include "core/Session.h"
#include "core/Upgrade.h"
#include "core/ValueLimits.h"
#include "core/Working.h"
#include "demo/DbTemplates.h"
#include "exchange/Synchronization.h"
#include "platform/db/ADOConnection.h"
#include "platform/files/ZipArchive.h"
#include "platform/text/Currency.h"
#include "platform/text/Guid.h"
#include "pricelist/PriceRules.h"

namespace {

using TRow = std::map<QString, QVariant>;

// A RepID in the form the program makes, told apart by its tag: the tag's characters in hexadecimal,
// filled up with zeros. Tags keep their order: "K-KEPT" comes before "K-NEW" as its RepID does.
QString G(const char* tag) {
    const QString hex = QString::fromLatin1(QByteArray(tag).toHex().toUpper()).leftJustified(32, u'0');
    return "{" + hex.mid(0, 8) + "-" + hex.mid(8, 4) + "-" + hex.mid(12, 4) + "-" + hex.mid(16, 4) + "-" +
           hex.mid(20, 12) + "}";
}

class SynchronizationTest : public TempDirTest {
protected:
    static void SetUpTestSuite() {
        templates_ = new QTemporaryDir;
        BuildEmptyFirmTemplate(templates_->filePath(kEmptyFirmTemplate));
    }
    static void TearDownTestSuite() {
        delete templates_;
        templates_ = nullptr;
    }

    void SetUp() override {
        Session().ProgramFolder = Folder() + "prog/";
        QDir().mkpath(Session().ProgramFolder + "Res");
        QFile::copy(templates_->filePath(kEmptyFirmTemplate),
                    Session().ProgramFolder + "Res/" + kEmptyFirmTemplate);
        Session().PrivateTempFolder = Folder() + "tmp/";
        Session().WorkingCancelled = false;
        OpenFirm(remote_, "REMOTE.MDB");
        OpenFirm(local_, "LOCAL.MDB");
    }
    void TearDown() override {
        remote_.Close();
        local_.Close();
    }

    void OpenFirm(TADOConnection& con, const QString& name) {
        QFile::copy(templates_->filePath(kEmptyFirmTemplate), PathOf(name));
        con.Open(PathOf(name), Session().FirmDbPassword);
    }

    static qint64 Insert(TADOConnection& con, const QString& table, const TRow& row) {
        QStringList names, params;
        TParameters values;
        for (const auto& [name, value] : row) {
            names << name;
            params << ":" + name;
            values.AddParameter(name)->Value = value;
        }
        con.Execute(
            QString("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(", "), params.join(", ")),
            values);
        const qint64 id = con.OpenRowset("SELECT @@IDENTITY")->Value(0, 0).toLongLong();
        // A sheet is stored with its basic group, as the sheet card stores it; the ID answered is the
        // sheet's.
        if (table == "Sklady") {
            TParameters basic;
            basic.AddParameter("Sklad")->Value = id;
            basic.AddParameter("RepID")->Value = NewGuidText();
            con.Execute(
                "INSERT INTO Skupiny (Sklad, Nazev, Zakladni, RepID) VALUES (:Sklad, '# Nezařazeno #', True, "
                ":RepID)",
                basic);
        }
        return id;
    }
    static QVariant Value(TADOConnection& con, const QString& sql) {
        const auto rows = con.OpenRowset(sql);
        return rows->RowCount() == 0 ? QVariant() : rows->Value(0, 0);
    }
    static qint64 IdOf(TADOConnection& con, const QString& table, const QString& repId) {
        TParameters p;
        p.AddParameter("R")->Value = repId;
        const auto rows = con.OpenRowset(QString("SELECT ID FROM %1 WHERE RepID = :R").arg(table), p);
        return rows->RowCount() == 0 ? -1 : rows->Value(0, 0).toLongLong();
    }
    // The values of one column of a table in ascending order of the column.
    static QStringList Column(TADOConnection& con, const QString& sql) {
        QStringList values;
        const auto rows = con.OpenRowset(sql);
        for (size_t r = 0; r < rows->RowCount(); ++r) values << rows->Value(r, 0).toString();
        return values;
    }
    // The level rules of a price group as "level=value", in order of the level.
    static QStringList Rules(TADOConnection& con, qint64 group) {
        QStringList rules;
        const auto rows = con.OpenRowset(
            QString("SELECT Zkratka, Hodnota FROM CenSkupPol WHERE IDCenSkup = %1 ORDER BY Zkratka")
                .arg(group));
        for (size_t r = 0; r < rows->RowCount(); ++r)
            rules << rows->Value(r, 0).toString() + "=" + QString::number(rows->Value(r, 1).toDouble());
        return rules;
    }
    // Every row of the transferred tables, as text: what "the database as it was" means here.
    static QStringList Snapshot(TADOConnection& con) {
        QStringList lines;
        for (const char* table :
             {"Adresar", "Kontakty", "Sklady", "Skupiny", "Zasoby", "CenHlad", "CenSkup", "CenSkupPol"}) {
            const auto rows = con.OpenRowset(QString("SELECT * FROM %1 ORDER BY ID").arg(table));
            for (size_t r = 0; r < rows->RowCount(); ++r) {
                QStringList cells{QString::fromLatin1(table)};
                for (size_t c = 0; c < rows->Columns.size(); ++c) cells << rows->Value(r, c).toString();
                lines << cells.join('|');
            }
        }
        return lines;
    }

    bool Export(bool addresses, bool priceList, const QString& file) {
        TSynchronization sync(false);
        sync.Firm = &remote_;
        sync.ExportAdresar = addresses;
        sync.ExportCenik = priceList;
        const bool ok = sync.ExportToFile(file, nullptr);
        error_ = sync.ErrorText;
        return ok;
    }
    bool Import(const QString& file, bool addresses, bool priceList, bool fullSync = false) {
        TSynchronization sync(true);
        sync.Firm = &local_;
        sync.ImportAdresar = addresses;
        sync.ImportCenik = priceList;
        sync.ImportFullSyncAdresar = fullSync;
        const bool ok = sync.ImportFromFile(file, nullptr);
        error_ = sync.ErrorText;
        return ok;
    }

    // Imports an edited file that must be refused whole before anything is merged: the refusal's
    // first fault line holds each of `parts`, and the firm stays as `before`. That line, for what
    // more a test checks of it.
    QString ImportRefused(const QString& file, std::initializer_list<QString> parts,
                          const QStringList& before) {
        EXPECT_FALSE(Import(file, true, true, true));
        EXPECT_TRUE(error_.startsWith(QString::fromUtf8(kSyncValuesRefused))) << error_.toStdString();
        const QString line = error_.section('\r', 1, 1);
        for (const QString& part : parts)
            EXPECT_TRUE(line.contains(part)) << line.toStdString() << "\n  lacks: " << part.toStdString();
        EXPECT_TRUE(error_.endsWith(QString::fromUtf8(kSyncNothingChanged))) << error_.toStdString();
        EXPECT_EQ(Snapshot(local_), before);
        return line;
    }
    // A transfer file holding the template with the change made to it.
    QString CraftedFile(const QString& name, const std::function<void(TADOConnection&)>& change) {
        const QString mdb = PathOf(name + ".mdb");
        QFile::copy(templates_->filePath(kEmptyFirmTemplate), mdb);
        {
            TADOConnection con;
            con.Open(mdb);
            change(con);
        }
        const QString dat = PathOf(name + ".dat");
        TZipError error;
        EXPECT_TRUE(ZipCreate(dat, {{kSyncDataFileName, mdb}}, &error)) << error.message.toStdString();
        return dat;
    }

    // Imports a file whose tables or columns are not in the program's form: it is refused whole, its
    // refusal names each of `parts`, and the firm stays as `before`.
    void ImportRefusedForm(const QString& file, const QStringList& parts, const QStringList& before) {
        EXPECT_FALSE(Import(file, true, true, true));
        EXPECT_TRUE(error_.startsWith(QString::fromUtf8(kSyncFormRefused))) << error_.toStdString();
        for (const QString& part : parts)
            EXPECT_TRUE(error_.contains(part)) << error_.toStdString() << "\n  lacks: " << part.toStdString();
        EXPECT_TRUE(error_.endsWith(QString::fromUtf8(kSyncNothingChanged))) << error_.toStdString();
        EXPECT_EQ(Snapshot(local_), before);
    }

    // Moves the next AutoNumber of the tables on, so the two databases never share IDs by chance.
    static void ShiftIds(TADOConnection& con, int by) {
        for (const char* table : {"Adresar", "Kontakty", "Sklady", "Skupiny", "Zasoby"})
            for (int i = 0; i < by; ++i) {
                const qint64 id = Insert(con, table, {{"RepID", QString("{SHIFT-%1}").arg(i)}});
                con.Execute(QString("DELETE FROM %1 WHERE ID = %2").arg(table).arg(id));
                if (qstrcmp(table, "Sklady") == 0)
                    con.Execute(QString("DELETE FROM Skupiny WHERE Sklad = %1").arg(id));
            }
    }

    TADOConnection remote_;
    TADOConnection local_;
    QString error_;
    static inline QTemporaryDir* templates_ = nullptr;
};

}  // namespace

TEST_F(SynchronizationTest, ExportWritesOneDatabaseMemberAtTheFirmVersionWithTheRowsAndTheirIds) {
    ShiftIds(remote_, 3);
    const qint64 firm = Insert(remote_, "Adresar", {{"Nazev", "Elektro Novák s.r.o."}, {"RepID", G("A1")}});
    Insert(remote_, "Kontakty", {{"Prijmeni", "Novák"}, {"CisloAdr", firm}, {"RepID", G("K1")}});
    const qint64 sheet = Insert(remote_, "Sklady", {{"Nazev", "Elektro"}, {"RepID", G("S1")}});
    Insert(remote_, "Zasoby", {{"Sklad", sheet}, {"Popis", "Kabel CYKY 3x1,5"}, {"RepID", G("Z1")}});
    const QString dat = PathOf("prenos.dat");
    ASSERT_TRUE(Export(true, true, dat)) << error_.toStdString();

    TZipError error;
    EXPECT_EQ(ZipMemberNames(dat, &error), QStringList{kSyncDataFileName});
    const QString unzip = QStandardPaths::findExecutable("unzip");
    if (!unzip.isEmpty()) {
        QProcess p;
        p.start(unzip, {"-Z1", dat});
        ASSERT_TRUE(p.waitForFinished(kOtherProgramLimitMs));
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), QString(kSyncDataFileName));
    }
    const QString out = PathOf("out/");
    QDir().mkpath(out);
    ASSERT_EQ(ZipExtract(dat, out, {}, &error), 1);
    TADOConnection file;
    file.Open(out + kSyncDataFileName);
    EXPECT_EQ(Value(file, "SELECT VerID FROM Verze").toInt(), ExpectedFirmDbVersion);
    EXPECT_EQ(Value(file, "SELECT ID FROM Adresar WHERE RepID = '" + G("A1") + "'").toLongLong(), firm);
    EXPECT_EQ(Value(file, "SELECT CisloAdr FROM Kontakty").toLongLong(), firm);
    EXPECT_EQ(Value(file, "SELECT Sklad FROM Zasoby").toLongLong(), sheet);
    EXPECT_EQ(Value(file, "SELECT Popis FROM Zasoby").toString(), QString::fromUtf8("Kabel CYKY 3x1,5"));
    EXPECT_EQ(Value(file, "SELECT COUNT(*) FROM SezIdentif").toInt(), 0);
}

TEST_F(SynchronizationTest, ALinkPlantedAsTheWorkingFileIsReplacedAndWhatItPointsToStays) {
    Insert(remote_, "Adresar", {{"Nazev", "Elektro Novák s.r.o."}, {"RepID", G("A1")}});
    const QString dat = PathOf("prenos.dat");
    ASSERT_TRUE(Export(true, false, dat)) << error_.toStdString();
    const QString working = Session().PrivateTempFolder + kSyncDataFileName;

    struct Case {
        const char* name;
        bool import;
        bool linkToFolder;  // else to a single file, which the whole firm would be written over
    };
    const Case kCases[] = {
        {"export, link to a folder", false, true},
        {"import, link to a folder", true, true},
        {"import, link to a file", true, false},
    };
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString target = PathOf(QString("cizi%1").arg(++n));
        const TPlantedLink planted(target, c.linkToFolder ? working : PathOf("nepouzito"));
        if (!c.linkToFolder) QFile::link(target + "/smlouva.odt", working);
        if (c.import) {
            EXPECT_TRUE(Import(dat, true, false)) << error_.toStdString();
            EXPECT_EQ(Value(local_, "SELECT COUNT(*) FROM Adresar WHERE RepID = '" + G("A1") + "'").toInt(),
                      1);
        } else {
            EXPECT_TRUE(Export(true, false, PathOf("znovu.dat"))) << error_.toStdString();
        }
        EXPECT_TRUE(planted.Intact());
        QFile::remove(working);
    }
}

TEST_F(SynchronizationTest, AnInterruptedExportWritesNoArchive) {
    for (int i = 0; i < 25; ++i) Insert(remote_, "Adresar", {{"Nazev", QString("Firma %1").arg(i)}});
    const QString dat = PathOf("prenos.dat");
    Session().WorkingCancelled = true;
    EXPECT_FALSE(Export(true, false, dat));
    EXPECT_EQ(error_, QString::fromUtf8(kSyncCancelled));
    EXPECT_FALSE(QFile::exists(dat));
}

TEST_F(SynchronizationTest, FilesThatCannotBeMergedAreRefusedBeforeAnyChange) {
    Insert(local_, "Adresar", {{"Nazev", "Místní firma"}, {"RepID", G("L1")}});
    const QStringList before = Snapshot(local_);
    auto withSheetAndAddress = [](TADOConnection& con) {
        Insert(con, "Adresar", {{"Nazev", "Cizí firma"}, {"RepID", G("F1")}});
        Insert(con, "Sklady", {{"Nazev", "Sklad"}, {"RepID", G("S1")}});
    };
    QFile junk(PathOf("junk.dat"));
    junk.open(QIODevice::WriteOnly);
    junk.write("not an archive");
    junk.close();
    struct Case {
        const char* name;
        QString file;
        bool addresses, priceList;
        QString message;  // the error text begins with it
    };
    const Case kCases[] = {
        {"older version",
         CraftedFile("v10",
                     [&](TADOConnection& c) {
                         withSheetAndAddress(c);
                         c.Execute("UPDATE Verze SET VerID = 10");
                     }),
         true, true, QString::fromUtf8(kSyncWrongVersion)},
        {"no version row",
         CraftedFile("v0",
                     [&](TADOConnection& c) {
                         withSheetAndAddress(c);
                         c.Execute("DELETE FROM Verze");
                     }),
         true, true, QString::fromUtf8(kSyncWrongVersion)},
        {"price list only, addresses chosen",
         CraftedFile("cenik",
                     [](TADOConnection& c) {
                         Insert(c, "Sklady", {{"Nazev", "Sklad"}});
                     }),
         true, false, QString::fromUtf8(kSyncNoAddresses)},
        {"addresses only, price list chosen",
         CraftedFile("adresar",
                     [](TADOConnection& c) {
                         Insert(c, "Adresar", {{"Nazev", "Firma"}});
                     }),
         false, true, QString::fromUtf8(kSyncNoPriceList)},
        {"not an archive", PathOf("junk.dat"), true, true,
         QString::fromUtf8(kSyncUnzipFailed)
             .arg(PathOf("junk.dat"), QString::fromUtf8("Soubor není archivem ZIP."))},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Import(c.file, c.addresses, c.priceList, true));
        EXPECT_TRUE(error_.startsWith(c.message)) << error_.toStdString();
        EXPECT_EQ(Snapshot(local_), before);
    }

    // The archive's own failures are told in Czech words, naming the file: no codes, no English.
    EXPECT_FALSE(Import(PathOf("junk.dat"), true, true));
    for (const char* english : {"ErrorCode", "Message"}) EXPECT_FALSE(error_.contains(english)) << english;
    EXPECT_FALSE(Export(true, true, PathOf("chybi/prenos.dat")));
    EXPECT_TRUE(
        error_.startsWith(QString::fromUtf8(kSyncZipFailed).arg(PathOf("chybi/prenos.dat"), QString())))
        << error_.toStdString();
    for (const char* english : {"ErrorCode", "Message"}) EXPECT_FALSE(error_.contains(english)) << english;
    // A folder of that name is said to be a folder, not an archive library's code.
    QDir().mkpath(PathOf("slozka.dat"));
    EXPECT_FALSE(Export(true, true, PathOf("slozka.dat")));
    EXPECT_EQ(error_, QString::fromUtf8(kSyncTargetIsFolder).arg(PathOf("slozka.dat")));

    // An archive without the database is no transfer file.
    const QString other = PathOf("other.dat");
    TZipError error;
    ASSERT_TRUE(ZipCreate(other, {{"info.ini", PathOf("junk.dat")}}, &error));
    EXPECT_FALSE(Import(other, true, true));
    EXPECT_EQ(error_, QString::fromUtf8(kSyncNotTransferFile).arg(other));

    // A transfer file whose database is damaged: the user reads the cause in Czech, not the engine's
    // English.
    const QString garbage = PathOf("garbage.bin");
    {
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, '\x5a'));
    }
    const QString damaged = PathOf("damaged.dat");
    ASSERT_TRUE(ZipCreate(damaged, {{kSyncDataFileName, garbage}}, &error));
    EXPECT_FALSE(Import(damaged, true, true));
    EXPECT_EQ(error_,
              QString::fromUtf8(kSyncConnectError) +
                  DatabaseFailureText(EDatabaseError(QString(), QString(), TDatabaseFailure::Damaged)))
        << error_.toStdString();
    EXPECT_FALSE(error_.contains("database", Qt::CaseInsensitive));
    EXPECT_EQ(Snapshot(local_), before);
}

TEST_F(SynchronizationTest, ExportingOnlyThePriceListLeavesTheAddressBookOutAndItsImportIsRefused) {
    Insert(remote_, "Adresar", {{"Nazev", "Firma"}, {"RepID", G("A1")}});
    Insert(remote_, "Sklady", {{"Nazev", "Sklad"}, {"RepID", G("S1")}});
    const QString dat = PathOf("cenik.dat");
    ASSERT_TRUE(Export(false, true, dat));
    EXPECT_FALSE(Import(dat, true, true));
    EXPECT_EQ(error_, QString::fromUtf8(kSyncNoAddresses));
    EXPECT_EQ(Value(local_, "SELECT COUNT(*) FROM Sklady").toInt(), 0);
    // The price list alone goes in.
    EXPECT_TRUE(Import(dat, false, true)) << error_.toStdString();
    EXPECT_GT(IdOf(local_, "Sklady", G("S1")), 0);
}

TEST_F(SynchronizationTest, AddressesMergeByRepIdKeepingLocalIdsAndContactsFollowTheFile) {
    ShiftIds(remote_, 7);
    // On the other computer: a firm known here, renamed, with one contact changed, one new, and one
    // moved to it from another firm; and a firm new to this computer.
    const qint64 both =
        Insert(remote_, "Adresar", {{"Nazev", "Stavby Dvořák (nový název)"}, {"RepID", G("BOTH")}});
    Insert(remote_, "Kontakty",
           {{"Prijmeni", "Dvořák"}, {"Mobil", "777 111 222"}, {"CisloAdr", both}, {"RepID", G("K-KEPT")}});
    Insert(remote_, "Kontakty", {{"Prijmeni", "Malá"}, {"CisloAdr", both}, {"RepID", G("K-NEW")}});
    Insert(remote_, "Kontakty", {{"Prijmeni", "Hora"}, {"CisloAdr", both}, {"RepID", G("K-MOVED")}});
    const qint64 fresh = Insert(remote_, "Adresar", {{"Nazev", "Instalace Beneš"}, {"RepID", G("FRESH")}});
    Insert(remote_, "Kontakty", {{"Prijmeni", "Beneš"}, {"CisloAdr", fresh}, {"RepID", G("K-FRESH")}});
    const QString dat = PathOf("adresar.dat");
    ASSERT_TRUE(Export(true, false, dat));

    struct Case {
        bool fullSync;
        bool onlyHereStays;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.fullSync ? "full synchronisation" : "plain");
        local_.Execute("DELETE FROM Adresar");
        local_.Execute("DELETE FROM Kontakty");
        local_.Execute("DELETE FROM Dokumenty");
        const qint64 here = Insert(local_, "Adresar", {{"Nazev", "Stavby Dvořák"}, {"RepID", G("BOTH")}});
        Insert(local_, "Kontakty", {{"Prijmeni", "Dvořák"}, {"CisloAdr", here}, {"RepID", G("K-KEPT")}});
        Insert(local_, "Kontakty", {{"Prijmeni", "Odešel"}, {"CisloAdr", here}, {"RepID", G("K-GONE")}});
        const qint64 only = Insert(local_, "Adresar", {{"Nazev", "Jen zde"}, {"RepID", G("ONLY")}});
        Insert(local_, "Kontakty", {{"Prijmeni", "Hora"}, {"CisloAdr", only}, {"RepID", G("K-MOVED")}});
        Insert(local_, "Kontakty", {{"Prijmeni", "Zdejší"}, {"CisloAdr", only}, {"RepID", G("K-ONLY")}});
        Insert(local_, "Dokumenty", {{"Popis", "Smlouva"}, {"Soubor", "smlouva.pdf"}, {"CisloAdr", here}});
        Insert(local_, "Dokumenty", {{"Popis", "Nabídka"}, {"Soubor", "nabidka.pdf"}, {"CisloAdr", only}});

        ASSERT_TRUE(Import(dat, true, false, c.fullSync)) << error_.toStdString();

        EXPECT_EQ(IdOf(local_, "Adresar", G("BOTH")), here);
        EXPECT_EQ(Value(local_, QString("SELECT Nazev FROM Adresar WHERE ID = %1").arg(here)).toString(),
                  QString::fromUtf8("Stavby Dvořák (nový název)"));
        EXPECT_EQ(Column(local_,
                         QString("SELECT RepID FROM Kontakty WHERE CisloAdr = %1 ORDER BY RepID").arg(here)),
                  (QStringList{G("K-KEPT"), G("K-MOVED"), G("K-NEW")}));
        EXPECT_EQ(Value(local_, "SELECT Mobil FROM Kontakty WHERE RepID = '" + G("K-KEPT") + "'").toString(),
                  "777 111 222");
        const qint64 added = IdOf(local_, "Adresar", G("FRESH"));
        ASSERT_GT(added, 0);
        EXPECT_EQ(
            Value(local_, "SELECT CisloAdr FROM Kontakty WHERE RepID = '" + G("K-FRESH") + "'").toLongLong(),
            added);
        EXPECT_EQ(IdOf(local_, "Adresar", G("ONLY")) > 0, c.onlyHereStays);
        EXPECT_EQ(IdOf(local_, "Kontakty", G("K-ONLY")) > 0, c.onlyHereStays);
        // An address goes as the address list deletes one: its linked documents go with it.
        const QString documents = "SELECT COUNT(*) FROM Dokumenty WHERE CisloAdr = %1";
        EXPECT_EQ(Value(local_, documents.arg(here)).toInt(), 1);
        EXPECT_EQ(Value(local_, documents.arg(only)).toInt(), c.onlyHereStays ? 1 : 0);
    }
}

TEST_F(SynchronizationTest, PriceListImportMirrorsTheFileAndTranslatesForeignKeysByRepId) {
    // The other computer numbers its rows differently.
    ShiftIds(remote_, 5);
    const qint64 rSheet = Insert(remote_, "Sklady", {{"Nazev", "Elektro"}, {"RepID", G("S-BOTH")}});
    const qint64 rSheetNew = Insert(remote_, "Sklady", {{"Nazev", "Voda"}, {"RepID", G("S-NEW")}});
    const qint64 rGroup =
        Insert(remote_, "Skupiny", {{"Sklad", rSheet}, {"Nazev", "Kabely"}, {"RepID", G("G-BOTH")}});
    const qint64 rGroupNew =
        Insert(remote_, "Skupiny", {{"Sklad", rSheetNew}, {"Nazev", "Trubky"}, {"RepID", G("G-NEW")}});
    Insert(remote_, "Zasoby",
           {{"Sklad", rSheet}, {"Skupina", rGroup}, {"Popis", "CYKY 3x2,5"}, {"RepID", G("I-BOTH")}});
    Insert(remote_, "Zasoby",
           {{"Sklad", rSheetNew}, {"Skupina", rGroupNew}, {"Popis", "PPR 20"}, {"RepID", G("I-NEW")}});
    Insert(remote_, "CenHlad", {{"Zkratka", "VO"}, {"Popis", "Velkoobchod"}, {"Hodnota", 5}});
    Insert(remote_, "CenHlad", {{"Zkratka", "MO"}, {"Popis", "Maloobchod"}, {"Hodnota", 20}});
    Insert(remote_, "CenSkup", {{"Zkratka", "x"}, {"Popis", "X"}});  // only shifts the IDs
    remote_.Execute("DELETE FROM CenSkup");
    const qint64 rA = Insert(remote_, "CenSkup", {{"Zkratka", "a"}, {"Popis", "Skupina A z druhého PC"}});
    const qint64 rB = Insert(remote_, "CenSkup", {{"Zkratka", "B"}, {"Popis", "Skupina B"}});
    Insert(remote_, "CenSkupPol", {{"IDCenSkup", rA}, {"Zkratka", "VO"}, {"Hodnota", 12}});
    Insert(remote_, "CenSkupPol", {{"IDCenSkup", rA}, {"Zkratka", "MO"}, {"Hodnota", 20}});
    Insert(remote_, "CenSkupPol", {{"IDCenSkup", rB}, {"Zkratka", "VO"}, {"Hodnota", 8}});
    const QString dat = PathOf("cenik.dat");
    ASSERT_TRUE(Export(false, true, dat));

    const qint64 lSheet = Insert(local_, "Sklady", {{"Nazev", "Elektro (staré)"}, {"RepID", G("S-BOTH")}});
    const qint64 lGone = Insert(local_, "Sklady", {{"Nazev", "Zrušený"}, {"RepID", G("S-GONE")}});
    const qint64 lGroup =
        Insert(local_, "Skupiny", {{"Sklad", lSheet}, {"Nazev", "Kabely"}, {"RepID", G("G-BOTH")}});
    Insert(local_, "Skupiny", {{"Sklad", lGone}, {"Nazev", "Zrušená"}, {"RepID", G("G-GONE")}});
    Insert(local_, "Zasoby",
           {{"Sklad", lSheet}, {"Skupina", lGroup}, {"Popis", "CYKY"}, {"RepID", G("I-BOTH")}});
    Insert(local_, "Zasoby", {{"Sklad", lGone}, {"Popis", "Zrušená položka"}, {"RepID", G("I-GONE")}});
    Insert(local_, "CenHlad", {{"Zkratka", "OLD"}, {"Popis", "Zrušená hladina"}});
    const qint64 lA = Insert(local_, "CenSkup", {{"Zkratka", "A"}, {"Popis", "Skupina A"}});
    const qint64 lZ = Insert(local_, "CenSkup", {{"Zkratka", "Z"}, {"Popis", "Zrušená skupina"}});
    Insert(local_, "CenSkupPol", {{"IDCenSkup", lA}, {"Zkratka", "OLD"}, {"Hodnota", 1}});
    Insert(local_, "CenSkupPol", {{"IDCenSkup", lZ}, {"Zkratka", "VO"}, {"Hodnota", 2}});

    ASSERT_TRUE(Import(dat, false, true)) << error_.toStdString();

    EXPECT_EQ(Column(local_, "SELECT RepID FROM Sklady ORDER BY RepID"),
              (QStringList{G("S-BOTH"), G("S-NEW")}));
    EXPECT_EQ(Column(local_, "SELECT RepID FROM Skupiny WHERE Nz(Zakladni, False) = False ORDER BY RepID"),
              (QStringList{G("G-BOTH"), G("G-NEW")}));
    EXPECT_EQ(Column(local_, "SELECT RepID FROM Zasoby ORDER BY RepID"),
              (QStringList{G("I-BOTH"), G("I-NEW")}));
    EXPECT_EQ(Column(local_, "SELECT Zkratka FROM CenHlad ORDER BY Zkratka"), (QStringList{"MO", "VO"}));
    EXPECT_EQ(IdOf(local_, "Sklady", G("S-BOTH")), lSheet);
    EXPECT_EQ(Value(local_, QString("SELECT Nazev FROM Sklady WHERE ID = %1").arg(lSheet)).toString(),
              "Elektro");
    // Every foreign key names the local row of the file row's RepID.
    struct Link {
        QString sql;
        const char* table;
        QString repId;
    };
    const Link kLinks[] = {
        {"SELECT Sklad FROM Skupiny WHERE RepID = '" + G("G-NEW") + "'", "Sklady", G("S-NEW")},
        {"SELECT Sklad FROM Skupiny WHERE RepID = '" + G("G-BOTH") + "'", "Sklady", G("S-BOTH")},
        {"SELECT Sklad FROM Zasoby WHERE RepID = '" + G("I-NEW") + "'", "Sklady", G("S-NEW")},
        {"SELECT Skupina FROM Zasoby WHERE RepID = '" + G("I-NEW") + "'", "Skupiny", G("G-NEW")},
        {"SELECT Skupina FROM Zasoby WHERE RepID = '" + G("I-BOTH") + "'", "Skupiny", G("G-BOTH")},
    };
    for (const Link& link : kLinks) {
        SCOPED_TRACE(link.sql.toStdString());
        EXPECT_EQ(Value(local_, link.sql).toLongLong(), IdOf(local_, link.table, link.repId));
    }
    // Codes match as the program compares them, without regard to case; the local group keeps its ID.
    EXPECT_EQ(Column(local_, "SELECT ID FROM CenSkup ORDER BY Zkratka").first().toLongLong(), lA);
    EXPECT_EQ(Column(local_, "SELECT Popis FROM CenSkup ORDER BY Zkratka"),
              (QStringList{QString::fromUtf8("Skupina A z druhého PC"), "Skupina B"}));
    const qint64 lB = Value(local_, "SELECT ID FROM CenSkup WHERE Zkratka = 'B'").toLongLong();
    EXPECT_EQ(Rules(local_, lA), (QStringList{"MO=20", "VO=12"}));
    EXPECT_EQ(Rules(local_, lB), QStringList{"VO=8"});
    EXPECT_EQ(Value(local_, "SELECT COUNT(*) FROM CenSkupPol").toInt(), 3);
}

TEST_F(SynchronizationTest, AMergeThatFailsOnTheWayLeavesTheFirmAsItWasAndSaysSo) {
    const qint64 firm = Insert(remote_, "Adresar", {{"Nazev", "Nová firma"}, {"RepID", G("A-NEW")}});
    Insert(remote_, "Kontakty", {{"Prijmeni", "Nový"}, {"CisloAdr", firm}, {"RepID", G("K-NEW")}});
    Insert(remote_, "Adresar", {{"Nazev", "Změněný název"}, {"RepID", G("A-BOTH")}});
    const qint64 sheet = Insert(remote_, "Sklady", {{"Nazev", "Elektro"}, {"RepID", G("S1")}});
    const qint64 group =
        Insert(remote_, "Skupiny", {{"Sklad", sheet}, {"Nazev", "Jističe"}, {"RepID", G("G1")}});
    Insert(remote_, "Zasoby",
           {{"Sklad", sheet}, {"Skupina", group}, {"Popis", "Jistič B16"}, {"RepID", G("I1")}});
    Insert(remote_, "CenSkup", {{"Zkratka", "A"}, {"Popis", "Skupina A"}});
    const QString dat = PathOf("prenos.dat");
    ASSERT_TRUE(Export(true, true, dat));

    Insert(local_, "Adresar", {{"Nazev", "Původní název"}, {"RepID", G("A-BOTH")}});
    Insert(local_, "Adresar", {{"Nazev", "Jen zde"}, {"RepID", G("A-ONLY")}});
    Insert(local_, "Sklady", {{"Nazev", "Místní sklad"}, {"RepID", G("S-LOCAL")}});
    const qint64 lGroup = Insert(local_, "CenSkup", {{"Zkratka", "A"}, {"Popis", "Místní A"}});
    Insert(local_, "CenSkupPol", {{"IDCenSkup", lGroup}, {"Zkratka", "VO"}, {"Hodnota", 3}});
    const QStringList before = Snapshot(local_);

    // The failures come late, after the addresses and sheets went in: a write the database skips,
    // and a write it refuses with an error of its own.
    struct Case {
        const char* name;
        const char* trigger;
        QString message;
    };
    const Case kCases[] = {
        {"a write that affects no row",
         "CREATE TRIGGER fail BEFORE INSERT ON Zasoby BEGIN SELECT RAISE(IGNORE); END",
         QString::fromUtf8(kSyncWriteFailed).arg("Zasoby")},
        {"a database error",
         "CREATE TRIGGER fail BEFORE UPDATE ON CenSkup BEGIN SELECT RAISE(ABORT, 'disk full'); END",
         DatabaseFailureText(EDatabaseError("disk full"))},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(sqlite3_exec(local_.Handle(), c.trigger, nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_FALSE(Import(dat, true, true, true));
        EXPECT_TRUE(error_.contains(c.message)) << error_.toStdString();
        EXPECT_TRUE(error_.endsWith(QString::fromUtf8(kSyncNothingChanged))) << error_.toStdString();
        EXPECT_EQ(Snapshot(local_), before);
        EXPECT_FALSE(local_.InTransaction());
        ASSERT_EQ(sqlite3_exec(local_.Handle(), "DROP TRIGGER fail", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    // With nothing in the way the same file goes in whole.
    ASSERT_TRUE(Import(dat, true, true, true)) << error_.toStdString();
    EXPECT_EQ(Column(local_, "SELECT Nazev FROM Adresar ORDER BY Nazev"),
              (QStringList{QString::fromUtf8("Nová firma"), QString::fromUtf8("Změněný název")}));
    EXPECT_EQ(Value(local_, "SELECT COUNT(*) FROM CenSkupPol").toInt(), 0);
}

// Other stations learn of the merged tables from the change stamps, written as the firm connection
// reports its committed writes: those reports come after the commit, each statement once, and none
// at all from a merge that was rolled back. The index the merge works with is gone from the firm
// either way.
TEST_F(SynchronizationTest, TheFirmReportsItsWritesOnceCommittedAndNotAtAllWhenTheMergeFails) {
    const qint64 firm = Insert(remote_, "Adresar", {{"Nazev", "Elektro Kovář"}, {"RepID", G("A1")}});
    Insert(remote_, "Kontakty", {{"Prijmeni", "Kovář"}, {"CisloAdr", firm}, {"RepID", G("K1")}});
    Insert(remote_, "Kontakty", {{"Prijmeni", "Kovářová"}, {"CisloAdr", firm}, {"RepID", G("K2")}});
    Insert(remote_, "Adresar", {{"Nazev", "Voda Brno"}, {"RepID", G("A2")}});
    const QString dat = PathOf("adresar.dat");
    ASSERT_TRUE(Export(true, false, dat));

    struct Report {
        QString sql;
        int rows;
        bool inTransaction;
    };
    std::vector<Report> reports;
    local_.OnChangeCommitted = [&](const QString& sql, int rows) {
        reports.push_back({sql, rows, local_.InTransaction()});
    };
    auto indexes = [this] {
        QStringList names;
        for (const TSchemaIndex& index : local_.GetIndexes("Kontakty")) names << index.IndexName;
        return names;
    };
    const QStringList indexesBefore = indexes();

    const QString trigger = "CREATE TRIGGER fail BEFORE INSERT ON Kontakty WHEN NEW.RepID = '" + G("K2") +
                            "' BEGIN SELECT RAISE(ABORT, 'disk full'); END";
    ASSERT_EQ(sqlite3_exec(local_.Handle(), trigger.toUtf8().constData(), nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_FALSE(Import(dat, true, false));
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(indexes(), indexesBefore);
    ASSERT_EQ(sqlite3_exec(local_.Handle(), "DROP TRIGGER fail", nullptr, nullptr, nullptr), SQLITE_OK);

    ASSERT_TRUE(Import(dat, true, false)) << error_.toStdString();
    EXPECT_EQ(indexes(), indexesBefore);
    std::set<QString> statements;
    std::map<QString, int> rowsByTable;
    for (const Report& r : reports) {
        EXPECT_FALSE(r.inTransaction) << r.sql.toStdString();
        EXPECT_TRUE(statements.insert(r.sql).second) << "reported twice: " << r.sql.toStdString();
        rowsByTable[r.sql.section(' ', 0, 0) + " " + r.sql.section(' ', 2, 2)] += r.rows;
    }
    EXPECT_EQ(rowsByTable["INSERT Adresar"], 2);
    EXPECT_EQ(rowsByTable["INSERT Kontakty"], 2);
    // The connection reports as before once the run is over.
    reports.clear();
    local_.Execute("DELETE FROM Kontakty");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports.front().sql.startsWith("DELETE"));
}

// A transfer file made by the program and edited by hand with values the firm cannot hold: each is
// refused whole before the merge, with the row and the column named, and the firm stays as it was.
TEST_F(SynchronizationTest, AFileWithValuesPastTheLimitsIsRefusedWholeNamingThemAndTheFirmStays) {
    const qint64 firm = Insert(remote_, "Adresar",
                               {{"Nazev", "Stavby Novák s.r.o."},
                                {"ICO", "25874123"},
                                {"DIC", "CZ25874123"},
                                {"Psc", "779 00"},
                                {"Znacka", 46000.5},
                                {"Poznamka", "první řádek\r\n\tdruhý řádek"},
                                {"RepID", G("A1")}});
    Insert(remote_, "Kontakty",
           {{"Prijmeni", "Novák"}, {"Jmeno", "Pavel"}, {"CisloAdr", firm}, {"RepID", G("K1")}});
    const qint64 sheet = Insert(remote_, "Sklady", {{"Nazev", "Elektro"}, {"RepID", G("S1")}});
    const qint64 group =
        Insert(remote_, "Skupiny", {{"Sklad", sheet}, {"Nazev", "Jističe"}, {"RepID", G("G1")}});
    Insert(remote_, "Zasoby",
           {{"Sklad", sheet},
            {"Skupina", group},
            {"Popis", "Jistič B16"},
            {"Katalog", "B16-1"},
            {"NakCena", 85.0},
            {"PrCenaBDPH", 120.0},
            {"PrCenaSDPH", 145.2},
            {"SazbaDPH", 21.0},
            {"Marze", 41.18},
            {"Znacka", 46000.0},
            {"RepID", G("I1")}});
    // Values at the limits go in as they are.
    const double kLargestPrice = 99'999'999'999.0;
    ASSERT_TRUE(Currency::InRange(kLargestPrice));
    Insert(remote_, "Zasoby",
           {{"Sklad", sheet},
            {"Skupina", group},
            {"Popis", "Rozvaděč"},
            {"PrCenaSDPH", kLargestPrice},
            {"SazbaDPH", 100.0},
            {"RepID", G("I2")}});
    Insert(remote_, "CenHlad", {{"Zkratka", "VO"}, {"Popis", "Velkoobchod"}, {"Hodnota", 10.0}});
    const qint64 level =
        Insert(remote_, "CenSkup", {{"Zkratka", "A"}, {"Popis", "Skupina A"}, {"Marze", 20.0}});
    Insert(remote_, "CenSkupPol", {{"IDCenSkup", level}, {"Zkratka", "VO"}, {"Hodnota", 5.0}});
    const QString dat = PathOf("prenos.dat");
    ASSERT_TRUE(Export(true, true, dat)) << error_.toStdString();

    Insert(local_, "Adresar", {{"Nazev", "Místní firma"}, {"RepID", G("L1")}});
    const qint64 lSheet = Insert(local_, "Sklady", {{"Nazev", "Místní ceník"}, {"RepID", G("LS")}});
    Insert(local_, "Zasoby",
           {{"Sklad", lSheet}, {"Popis", "Místní položka"}, {"PrCenaSDPH", 10.0}, {"RepID", G("LI")}});
    const QStringList before = Snapshot(local_);
    const int addresses = Value(local_, "SELECT COUNT(*) FROM Adresar").toInt();
    const int items = Value(local_, "SELECT COUNT(*) FROM Zasoby").toInt();

    // Rows are edited by their IDs: text comparisons would need the program's collation.
    const QString item =
        QString::number(Value(remote_, "SELECT ID FROM Zasoby WHERE Popis = 'Jistič B16'").toInt());
    struct Case {
        const char* name;
        QString sql;
        const char* table;
        const char* column;
        const char* rowName;  // the row's name as the refusal gives it
        const char* why;      // a part of the reason
    };
    const QString zasoby = "UPDATE Zasoby SET %1 WHERE ID = " + item;
    const QString adresar = "UPDATE Adresar SET %1 WHERE ID = " + QString::number(firm);
    const Case kCases[] = {
        {"price 1E20", zasoby.arg("PrCenaSDPH = 1e20"), "Zasoby", "PrCenaSDPH", "„Jistič B16“", "je větší"},
        // A number of 309 digits is told as the program writes it, in a line one can read.
        {"price 1E308", zasoby.arg("PrCenaSDPH = 1e308"), "Zasoby", "PrCenaSDPH",
         "hodnota 1E308: ", "Částka 1E308 je větší"},
        {"price -1E20", zasoby.arg("PrCenaBDPH = -1e20"), "Zasoby", "PrCenaBDPH", "„Jistič B16“", "je menší"},
        {"price +Inf", zasoby.arg("NakCena = 9e999"), "Zasoby", "NakCena", "„Jistič B16“", "nekonečno"},
        {"price -Inf", zasoby.arg("PrCenaSDPH1 = -9e999"), "Zasoby", "PrCenaSDPH1", "„Jistič B16“",
         "minus nekonečno"},
        {"VAT 1E12", zasoby.arg("SazbaDPH = 1e12"), "Zasoby", "SazbaDPH", "„Jistič B16“", "je větší"},
        {"VAT -50", zasoby.arg("SazbaDPH = -50"), "Zasoby", "SazbaDPH", "„Jistič B16“", "nejméně 0"},
        {"margin 1E12", zasoby.arg("Marze = 1e12"), "Zasoby", "Marze", "„Jistič B16“", "je větší"},
        {"rabat of a price group 1E12", "UPDATE CenSkup SET Rabat = 1e12", "CenSkup", "Rabat", "„A“",
         kGroupRabatTooHigh},
        {"catalogue code of 304", zasoby.arg("Katalog = replace(hex(zeroblob(152)), '0', 'K')"), "Zasoby",
         "Katalog", "„Jistič B16“", "Text má 304 znaků, sloupec jich pojme nejvýše 20."},
        {"name of 100 002", zasoby.arg("Popis = replace(hex(zeroblob(50001)), '0', 'P')"), "Zasoby", "Popis",
         "(100002 znaků)", "Text má 100002 znaků, sloupec jich pojme nejvýše 50."},
        {"IČ of 1 000", adresar.arg("ICO = replace(hex(zeroblob(500)), '0', '1')"), "Adresar", "ICO",
         "„Stavby Novák s.r.o.“", "nejvýše 10."},
        {"DIČ of 1 002", adresar.arg("DIC = replace(hex(zeroblob(501)), '0', 'C')"), "Adresar", "DIC",
         "„Stavby Novák s.r.o.“", "nejvýše 20."},
        {"PSČ of 200", adresar.arg("Psc = replace(hex(zeroblob(100)), '0', '7')"), "Adresar", "Psc",
         "„Stavby Novák s.r.o.“", "nejvýše 10."},
        {"address date in the year 29 279", adresar.arg("Znacka = 10000000"), "Adresar", "Znacka",
         "„Stavby Novák s.r.o.“", "leží mimo rozsah"},
        {"item date before the year 100", zasoby.arg("Znacka = -700000"), "Zasoby", "Znacka", "„Jistič B16“",
         "leží mimo rozsah"},
        {"control character in a name", "UPDATE Kontakty SET Prijmeni = 'Nov' || char(7) || 'ák'", "Kontakty",
         "Prijmeni", "Pavel", "řídicí"},
        {"NUL in a bar code", zasoby.arg("BarCode = '859' || char(0) || '1'"), "Zasoby", "BarCode",
         "„Jistič B16“", "řídicí"},
    };
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.name);
        const QString file =
            EditedTransferFile(dat, PathOf(QString("edit%1/").arg(i)), PathOf("edited.dat"), c.sql);
        const QString line = ImportRefused(
            file,
            {QString("(tabulka %1), řádek ").arg(c.table), QString(", sloupec %1, hodnota ").arg(c.column),
             QString::fromUtf8(c.rowName), QString::fromUtf8(c.why)},
            before);
        // One value, one line: a refusal stays readable however long the value is.
        EXPECT_LT(line.size(), 300);
        EXPECT_FALSE(local_.InTransaction());
    }

    // Thousands of bad values are named by the first few and counted.
    const QString many = EditedTransferFile(dat, PathOf("many/"), PathOf("many.dat"),
                                            "UPDATE Zasoby SET SazbaDPH = 1000, Marze = 1e15, Rabat = 1e15");
    EXPECT_FALSE(Import(many, true, true));
    EXPECT_EQ(error_.count(QString::fromUtf8("• ")), 6) << error_.toStdString();
    EXPECT_TRUE(error_.contains(QString::fromUtf8(kSyncMoreValueFaults).arg(1))) << error_.toStdString();
    EXPECT_EQ(Snapshot(local_), before);

    // Only the chosen part is judged: the addresses of a file whose price list fails go in.
    const QString badPrices = EditedTransferFile(dat, PathOf("prices/"), PathOf("prices.dat"),
                                                 "UPDATE Zasoby SET PrCenaSDPH = 1e20");
    ASSERT_TRUE(Import(badPrices, true, false)) << error_.toStdString();
    EXPECT_EQ(Value(local_, "SELECT COUNT(*) FROM Adresar").toInt(), addresses + 1);
    EXPECT_EQ(Value(local_, "SELECT COUNT(*) FROM Zasoby").toInt(), items);

    // The file as the program made it goes in whole: the largest values, a memo's line breaks and tab.
    ASSERT_TRUE(Import(dat, true, true, true)) << error_.toStdString();
    EXPECT_EQ(Column(local_, "SELECT Popis FROM Zasoby ORDER BY Popis"),
              (QStringList{QString::fromUtf8("Jistič B16"), QString::fromUtf8("Rozvaděč")}));
    EXPECT_DOUBLE_EQ(
        Value(local_, "SELECT PrCenaSDPH FROM Zasoby WHERE RepID = '" + G("I2") + "'").toDouble(),
        kLargestPrice);
    EXPECT_EQ(Value(local_, "SELECT Poznamka FROM Adresar WHERE RepID = '" + G("A1") + "'").toString(),
              QString::fromUtf8("první řádek\r\n\tdruhý řádek"));
    EXPECT_EQ(Value(local_, "SELECT COUNT(*) FROM CenSkupPol").toInt(), 1);
}

// A file whose rows the merge could not place soundly (no identity, a link to a row the file does not
// hold), or whose column of numbers holds a text as the file stores it, is refused whole before the merge's
// first write, naming the table, the row and the column; the firm stays as it was. The file as the program
// made it, and an ordinary edit of it, go in.
TEST_F(SynchronizationTest, RowsTheMergeCannotPlaceAndTextsAmongNumbersRefuseTheFileWhole) {
    const qint64 firm = Insert(remote_, "Adresar", {{"Nazev", "Elektro Kovář"}, {"RepID", G("A1")}});
    Insert(remote_, "Kontakty", {{"Prijmeni", "Kovář"}, {"CisloAdr", firm}, {"RepID", G("K1")}});
    const qint64 sheet = Insert(remote_, "Sklady", {{"Nazev", "Elektroinstalace"}, {"RepID", G("S1")}});
    const qint64 water = Insert(remote_, "Sklady", {{"Nazev", "Voda"}, {"RepID", G("S2")}});
    const qint64 group =
        Insert(remote_, "Skupiny", {{"Sklad", sheet}, {"Nazev", "Kabely"}, {"RepID", G("G1")}});
    const qint64 pipes =
        Insert(remote_, "Skupiny", {{"Sklad", water}, {"Nazev", "Trubky"}, {"RepID", G("G2")}});
    Insert(remote_, "CenHlad", {{"Zkratka", "VO"}, {"Popis", "Velkoobchod"}, {"Hodnota", 5.0}});
    const qint64 priceGroup = Insert(remote_, "CenSkup", {{"Zkratka", "A"}, {"Popis", "Skupina A"}});
    Insert(remote_, "CenSkupPol", {{"IDCenSkup", priceGroup}, {"Zkratka", "VO"}, {"Hodnota", 5.0}});
    const qint64 item =
        Insert(remote_, "Zasoby",
               {{"Sklad", sheet},
                {"Skupina", group},
                {"Popis", "CYKY 3x2,5"},
                {"NakCena", 17.9},
                {"Marze", 53.63},
                {"SDPH", false},
                {"CenSkupina", "a"},  // the program finds a price group without regard to case
                {"Znacka", 46000.0},
                {"RepID", G("I1")}});
    Insert(remote_, "Zasoby",
           {{"Sklad", sheet}, {"Skupina", group}, {"Popis", "CYKY 3x1,5"}, {"RepID", G("I2")}});
    const QString dat = PathOf("prenos.dat");
    ASSERT_TRUE(Export(true, true, dat)) << error_.toStdString();

    // This computer holds the item with other values, and an address of its own.
    const qint64 lSheet = Insert(local_, "Sklady", {{"Nazev", "Elektroinstalace"}, {"RepID", G("S1")}});
    const qint64 lGroup =
        Insert(local_, "Skupiny", {{"Sklad", lSheet}, {"Nazev", "Kabely"}, {"RepID", G("G1")}});
    Insert(local_, "Zasoby",
           {{"Sklad", lSheet},
            {"Skupina", lGroup},
            {"Popis", "CYKY 3x2,5"},
            {"NakCena", 15.0},
            {"RepID", G("I1")}});
    Insert(local_, "Adresar", {{"Nazev", "Místní firma"}, {"RepID", G("L1")}});
    const QStringList before = Snapshot(local_);

    const QString zasoby = "UPDATE Zasoby SET %1 WHERE ID = " + QString::number(item);
    struct Case {
        const char* name;
        QString sql;
        const char* table;
        const char* column;
        QString value;  // as the refusal shows it
        const char* why;
    };
    const QString empty = QString::fromUtf8("prázdná");
    const Case kCases[] = {
        // As the file stores them: the data layer would read these as 0.
        {"purchase price a text", zasoby.arg("NakCena = 'abc'"), "Zasoby", "NakCena", "„abc“", "není číslo"},
        {"margin a text", zasoby.arg("Marze = 'xyz'"), "Zasoby", "Marze", "„xyz“", "není číslo"},
        {"sheet a text", zasoby.arg("Sklad = 'abc'"), "Zasoby", "Sklad", "„abc“", "není číslo"},
        {"yes/no a text", zasoby.arg("SDPH = 'ano'"), "Zasoby", "SDPH", "„ano“", "není číslo"},
        {"date a text", zasoby.arg("Znacka = 'včera'"), "Zasoby", "Znacka", "„včera“", "není platné datum"},
        // The identity the merge finds the firm's row by.
        {"empty RepID", zasoby.arg("RepID = ''"), "Zasoby", "RepID", "„“", "nemá identifikátor"},
        {"no RepID", zasoby.arg("RepID = NULL"), "Zasoby", "RepID", empty, "nemá identifikátor"},
        {"RepID of another form", zasoby.arg("RepID = '{I1}'"), "Zasoby", "RepID", "„{I1}“", "nemá tvar"},
        // A file's index keeps RepIDs apart; an edit that drops it can give two rows one identity.
        {"RepID of another item", "DROP INDEX [Zasoby.RepID]; " + zasoby.arg("RepID = '" + G("I2") + "'"),
         "Zasoby", "RepID", ValueText(G("I2")), "Stejný identifikátor má i řádek 1."},
        // Links to rows the file does not hold.
        {"sheet 9999", zasoby.arg("Sklad = 9999"), "Zasoby", "Sklad", "9999", "Řádek tabulky Sklady"},
        {"group 9999", zasoby.arg("Skupina = 9999"), "Zasoby", "Skupina", "9999", "Řádek tabulky Skupiny"},
        {"no sheet", zasoby.arg("Sklad = NULL"), "Zasoby", "Sklad", empty,
         "Chybí odkaz na řádek tabulky Sklady"},
        {"no group", zasoby.arg("Skupina = 0"), "Zasoby", "Skupina", "0",
         "Chybí odkaz na řádek tabulky Skupiny"},
        {"group of another sheet", zasoby.arg(QString("Skupina = %1").arg(pipes)), "Zasoby", "Skupina",
         QString::number(pipes), "jiného listu"},
        {"group of no sheet", "UPDATE Skupiny SET Sklad = 9999", "Skupiny", "Sklad", "9999",
         "Řádek tabulky Sklady"},
        {"address without RepID", "UPDATE Adresar SET RepID = NULL", "Adresar", "RepID", empty,
         "identifikátor"},
        {"contact of no address", "UPDATE Kontakty SET CisloAdr = 9999", "Kontakty", "CisloAdr", "9999",
         "Řádek tabulky Adresar"},
        {"level without a code", "UPDATE CenHlad SET Zkratka = ''", "CenHlad", "Zkratka", "„“",
         "nemá zkratku"},
        {"two price groups of one code", "INSERT INTO CenSkup (Zkratka, Popis) VALUES ('a', 'Jiná')",
         "CenSkup", "Zkratka", "„a“", "Stejnou zkratku má i řádek 1."},
        {"rule of no price group", "UPDATE CenSkupPol SET IDCenSkup = 9999", "CenSkupPol", "IDCenSkup",
         "9999", "Řádek tabulky CenSkup"},
    };
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.name);
        const QString file =
            EditedTransferFile(dat, PathOf(QString("row%1/").arg(i)), PathOf("edited.dat"), c.sql);
        ImportRefused(
            file,
            {QString("(tabulka %1), řádek ").arg(c.table),
             QString(", sloupec %1, hodnota %2: ").arg(c.column, c.value), QString::fromUtf8(c.why)},
            before);
    }

    // Among many faults of other kinds the text in a column of numbers is named too.
    const QString many = EditedTransferFile(dat, PathOf("many/"), PathOf("many.dat"),
                                            ("UPDATE Adresar SET RepID = NULL; UPDATE Kontakty SET CisloAdr "
                                             "= 9999; UPDATE Sklady SET RepID = NULL; "
                                             "UPDATE Skupiny SET Sklad = 9999 WHERE Zakladni IS NOT 1; " +
                                             zasoby.arg("NakCena = 'abc'")));
    EXPECT_FALSE(Import(many, true, true, true));
    EXPECT_TRUE(error_.contains(QString::fromUtf8(", sloupec NakCena, hodnota „abc“: ")))
        << error_.toStdString();
    EXPECT_TRUE(error_.contains(QString::fromUtf8(kSyncMoreValueFaults).arg(3))) << error_.toStdString();
    EXPECT_EQ(Snapshot(local_), before);

    // An ordinary edit goes in: the item takes the file's values, in its sheet and group.
    const QString edited = EditedTransferFile(dat, PathOf("ordinary/"), PathOf("ordinary.dat"),
                                              zasoby.arg("Popis = 'CYKY 3x2,5 (nový)', NakCena = 18.5"));
    ASSERT_TRUE(Import(edited, true, true, true)) << error_.toStdString();
    const QString local = "SELECT %1 FROM Zasoby WHERE RepID = '" + G("I1") + "'";
    EXPECT_EQ(Value(local_, local.arg("Popis")).toString(), QString::fromUtf8("CYKY 3x2,5 (nový)"));
    EXPECT_DOUBLE_EQ(Value(local_, local.arg("NakCena")).toDouble(), 18.5);
    EXPECT_EQ(Value(local_, local.arg("Sklad")).toLongLong(), lSheet);
    EXPECT_EQ(Value(local_, local.arg("Skupina")).toLongLong(), lGroup);
    EXPECT_EQ(Value(local_, "SELECT COUNT(*) FROM Zasoby WHERE Sklad = " + QString::number(lSheet)).toInt(),
              2);
    // With full synchronisation the address book is the file's.
    EXPECT_EQ(Column(local_, "SELECT Nazev FROM Adresar"), QStringList{QString::fromUtf8("Elektro Kovář")});
}

// ---- firms as the program stores them ---------------------------------------------------------------

// A firm holds what the program's own windows and imports store: an item keeping the code of a price
// group the group list deleted, names of a blank or of nothing (typed into cards that tested for an
// empty text only, or left by an import's empty cell), a name holding the mark U+FEFF (pasted into a
// card of an earlier version), a group's fixed rabat its card takes while its items keep their own
// settings. Such a firm travels: its file goes back into a copy of the firm changing nothing, an
// ordinary edit of it goes in, and another firm takes it as it stands.
TEST_F(SynchronizationTest, AFirmAsTheProgramStoresItTravelsAsItStands) {
    const qint64 firm = Insert(remote_, "Adresar", {{"Nazev", " "}, {"RepID", G("A1")}});
    Insert(remote_, "Adresar", {{"Nazev", ""}, {"RepID", G("A2")}});
    const QString marked = QString::fromUtf8("Elektro Ko") + QChar(0xFEFF) + QString::fromUtf8("vář");
    Insert(remote_, "Adresar", {{"Nazev", marked}, {"RepID", G("A3")}});
    Insert(remote_, "Kontakty", {{"Prijmeni", " "}, {"CisloAdr", firm}, {"RepID", G("K1")}});
    const qint64 sheet = Insert(remote_, "Sklady", {{"Nazev", " "}, {"RepID", G("S1")}});
    const qint64 group = Insert(remote_, "Skupiny", {{"Sklad", sheet}, {"Nazev", ""}, {"RepID", G("G1")}});
    Insert(remote_, "CenHlad", {{"Zkratka", "VO"}, {"Popis", "Velkoobchod"}, {"Hodnota", 5.0}});
    const qint64 own =
        Insert(remote_, "CenSkup",
               {{"Zkratka", "VLASTNI"}, {"Popis", "Vlastní"}, {"Vlastni", true}, {"Rabat", -250.0}});
    Insert(remote_, "CenSkupPol", {{"IDCenSkup", own}, {"Zkratka", "VO"}, {"Hodnota", 5.0}});
    const qint64 item = Insert(remote_, "Zasoby",
                               {{"Sklad", sheet},
                                {"Skupina", group},
                                {"Popis", "Kabel CYKY 3x1,5"},
                                {"NakCena", 12.0},
                                {"CenSkupina", "SMAZANA"},
                                {"RepID", G("I1")}});
    Insert(
        remote_, "Zasoby",
        {{"Sklad", sheet}, {"Skupina", group}, {"Popis", ""}, {"CenSkupina", "VLASTNI"}, {"RepID", G("I2")}});
    const QString dat = PathOf("prenos.dat");
    ASSERT_TRUE(Export(true, true, dat)) << error_.toStdString();

    // Back into a copy of the firm: nothing changes, and the level rules are the file's again.
    local_.Close();
    QFile::remove(PathOf("LOCAL.MDB"));
    ASSERT_TRUE(QFile::copy(PathOf("REMOTE.MDB"), PathOf("LOCAL.MDB")));
    local_.Open(PathOf("LOCAL.MDB"), Session().FirmDbPassword);
    auto withoutRules = [](QStringList lines) {
        lines.removeIf([](const QString& line) { return line.startsWith("CenSkupPol|"); });
        return lines;
    };
    const QStringList before = withoutRules(Snapshot(local_));
    ASSERT_TRUE(Import(dat, true, true, true)) << error_.toStdString();
    EXPECT_EQ(withoutRules(Snapshot(local_)), before);
    EXPECT_EQ(Rules(local_, own), QStringList{"VO=5"});

    // An ordinary edit of the file goes in, and the item keeps the code it had.
    const QString edited =
        EditedTransferFile(dat, PathOf("ordinary/"), PathOf("ordinary.dat"),
                           "UPDATE Zasoby SET NakCena = 18.5 WHERE ID = " + QString::number(item));
    ASSERT_TRUE(Import(edited, true, true, true)) << error_.toStdString();
    const QString itemValue = "SELECT %1 FROM Zasoby WHERE RepID = '" + G("I1") + "'";
    EXPECT_DOUBLE_EQ(Value(local_, itemValue.arg("NakCena")).toDouble(), 18.5);
    EXPECT_EQ(Value(local_, itemValue.arg("CenSkupina")).toString(), "SMAZANA");

    // Another firm takes every row as it stands.
    local_.Close();
    OpenFirm(local_, "OTHER.MDB");
    ASSERT_TRUE(Import(dat, true, true, true)) << error_.toStdString();
    for (const char* sql :
         {"SELECT '[' || Nazev || ']' FROM Adresar ORDER BY RepID",
          "SELECT '[' || Prijmeni || ']' FROM Kontakty", "SELECT '[' || Nazev || ']' FROM Sklady",
          "SELECT '[' || Nazev || ']' FROM Skupiny",
          "SELECT '[' || Popis || ']' || CenSkupina FROM Zasoby ORDER BY RepID",
          "SELECT Zkratka || Rabat || Vlastni FROM CenSkup"}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(Column(local_, sql), Column(remote_, sql));
    }
    EXPECT_EQ(Column(local_, "SELECT '[' || Nazev || ']' FROM Adresar WHERE RepID = '" + G("A1") + "'"),
              QStringList{"[ ]"});
    EXPECT_EQ(Column(local_, "SELECT CenSkupina FROM Zasoby WHERE RepID = '" + G("I1") + "'"),
              QStringList{"SMAZANA"});
    EXPECT_EQ(Value(local_, "SELECT Nazev FROM Adresar WHERE RepID = '" + G("A3") + "'").toString(), marked);
}

// The firm's own export edited with a database tool. A table or a column of another form is refused
// whole before anything is read for the merge, naming what differs: the merge would read a column
// by the type the file declares, and a name the file brings would reach its statements. An identity
// written in lower case stands for its own row; an ordinary edit merges.
TEST_F(SynchronizationTest, AFileIsTakenOnlyInTheFormTheProgramWritesIt) {
    const qint64 firm = Insert(remote_, "Adresar", {{"Nazev", "Elektro Kovář"}, {"RepID", G("A1")}});
    Insert(remote_, "Kontakty", {{"Prijmeni", "Kovář"}, {"CisloAdr", firm}, {"RepID", G("K1")}});
    const qint64 sheet = Insert(remote_, "Sklady", {{"Nazev", "Elektroinstalace"}, {"RepID", G("S1")}});
    const qint64 group =
        Insert(remote_, "Skupiny", {{"Sklad", sheet}, {"Nazev", "Kabely"}, {"RepID", G("G1")}});
    Insert(remote_, "Zasoby",
           {{"Sklad", sheet},
            {"Skupina", group},
            {"Popis", "CYKY 3x2,5"},
            {"Katalog", "CYKY325"},
            {"NakCena", 17.9},
            {"Marze", 20.0},
            {"RepID", G("I1")}});
    const QString dat = PathOf("prenos.dat");
    ASSERT_TRUE(Export(true, true, dat)) << error_.toStdString();
    // This computer took the file once and has changed the firm since.
    ASSERT_TRUE(Import(dat, true, true, true)) << error_.toStdString();
    local_.Execute("UPDATE Zasoby SET Popis = 'Změněno zde', NakCena = 15, Marze = 10");
    local_.Execute("UPDATE Adresar SET Nazev = 'Změněno zde'");
    const QStringList before = Snapshot(local_);

    const QString declaredAs = QString::fromUtf8("je deklarován jako „%1“, program jej zapisuje jako „%2“");
    struct Case {
        const char* name;
        QString sql;
        QStringList named;
    };
    const Case kCases[] = {
        {"a description declared a number",
         RedeclaredColumn(local_, "Zasoby", "Popis", "INTEGER"),
         {"tabulka Zasoby, sloupec Popis: " + declaredAs.arg("INTEGER", "TEXT(50) COLLATE JET")}},
        {"a name declared yes/no",
         RedeclaredColumn(local_, "Adresar", "Nazev", "BIT"),
         {"tabulka Adresar, sloupec Nazev: " + declaredAs.arg("BIT", "TEXT(50) COLLATE JET")}},
        {"a purchase price declared whole",
         RedeclaredColumn(local_, "Zasoby", "NakCena", "INTEGER"),
         {"tabulka Zasoby, sloupec NakCena: " + declaredAs.arg("INTEGER", "DECIMAL REAL")}},
        {"an identity declared binary",
         RedeclaredColumn(local_, "Adresar", "RepID", "BLOB"),
         {"tabulka Adresar, sloupec RepID: " + declaredAs.arg("BLOB", "GUID")}},
        {"a description compared by another collation",
         RedeclaredColumn(local_, "Zasoby", "Popis", "TEXT(50)"),
         {"tabulka Zasoby, sloupec Popis: " + declaredAs.arg("TEXT(50)", "TEXT(50) COLLATE JET")}},
        {"a column named with SQL",
         "ALTER TABLE Zasoby RENAME COLUMN Marze TO [Popis = Popis, Marze = 'abc', Katalog = Katalog]",
         {QString::fromUtf8("tabulka Zasoby, sloupec Marze: v přenosovém souboru chybí."),
          QString::fromUtf8("tabulka Zasoby, sloupec „Popis = Popis, Marze = 'abc', …“ (47 znaků): "
                            "program takový sloupec nezapisuje.")}},
        {"a column the merge needs dropped",
         "ALTER TABLE Zasoby DROP COLUMN Skupina",
         {QString::fromUtf8("tabulka Zasoby, sloupec Skupina: v přenosovém souboru chybí.")}},
        {"a column added",
         "ALTER TABLE Adresar ADD COLUMN Poznamka2 TEXT",
         {QString::fromUtf8("tabulka Adresar, sloupec „Poznamka2“: program takový sloupec nezapisuje.")}},
        {"no version table",
         "DROP TABLE Verze",
         {QString::fromUtf8("tabulka Verze: v přenosovém souboru chybí.")}},
        {"no sheets",
         "DROP TABLE Sklady",
         {QString::fromUtf8("tabulka Sklady: v přenosovém souboru chybí.")}},
        {"the address book renamed",
         "ALTER TABLE Adresar RENAME TO Adresy",
         {QString::fromUtf8("tabulka Adresar: v přenosovém souboru chybí."),
          QString::fromUtf8("tabulka „Adresy“: program takovou tabulku nezapisuje.")}},
    };
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.name);
        ImportRefusedForm(
            EditedTransferFile(dat, PathOf(QString("form%1/").arg(i)), PathOf("edited.dat"), c.sql), c.named,
            before);
    }

    // A file of another version is told as such, though its tables differ too.
    EXPECT_FALSE(
        Import(EditedTransferFile(dat, PathOf("older/"), PathOf("older.dat"),
                                  "ALTER TABLE Zasoby DROP COLUMN Obrazek; UPDATE Verze SET VerID = 10"),
               true, true, true));
    EXPECT_EQ(error_, QString::fromUtf8(kSyncWrongVersion));
    EXPECT_EQ(Snapshot(local_), before);

    // Identities in lower case: every row finds its own and keeps its ID and its identity as written.
    const QStringList ids = Column(local_,
                                   "SELECT ID FROM Adresar UNION ALL SELECT ID FROM Kontakty UNION ALL "
                                   "SELECT ID FROM Sklady UNION ALL SELECT ID FROM Skupiny UNION ALL "
                                   "SELECT ID FROM Zasoby");
    const QString lowered = EditedTransferFile(
        dat, PathOf("lower/"), PathOf("lower.dat"),
        "UPDATE Adresar SET RepID = lower(RepID); UPDATE Kontakty SET RepID = lower(RepID); "
        "UPDATE Sklady SET RepID = lower(RepID); UPDATE Skupiny SET RepID = lower(RepID); "
        "UPDATE Zasoby SET RepID = lower(RepID)");
    ASSERT_TRUE(Import(lowered, true, true, true)) << error_.toStdString();
    EXPECT_EQ(Column(local_,
                     "SELECT ID FROM Adresar UNION ALL SELECT ID FROM Kontakty UNION ALL "
                     "SELECT ID FROM Sklady UNION ALL SELECT ID FROM Skupiny UNION ALL "
                     "SELECT ID FROM Zasoby"),
              ids);
    EXPECT_EQ(Column(local_,
                     "SELECT RepID FROM Adresar UNION ALL SELECT RepID FROM Kontakty UNION ALL "
                     "SELECT RepID FROM Zasoby"),
              (QStringList{G("A1"), G("K1"), G("I1")}));
    EXPECT_EQ(Value(local_, "SELECT Popis FROM Zasoby").toString(), "CYKY 3x2,5");

    // An ordinary edit goes in.
    ASSERT_TRUE(Import(EditedTransferFile(dat, PathOf("ordinary/"), PathOf("ordinary.dat"),
                                          "UPDATE Zasoby SET Popis = 'CYKY 3x2,5 (nový)', NakCena = 18.5"),
                       true, true, true))
        << error_.toStdString();
    EXPECT_EQ(Value(local_, "SELECT Popis FROM Zasoby").toString(), QString::fromUtf8("CYKY 3x2,5 (nový)"));
    EXPECT_DOUBLE_EQ(Value(local_, "SELECT NakCena FROM Zasoby").toDouble(), 18.5);
    EXPECT_DOUBLE_EQ(Value(local_, "SELECT Marze FROM Zasoby").toDouble(), 20.0);
}

// A code the database's collation counts as one (a letter with its accent written as one character,
// or as the letter and a combining accent) is one code for the gate too, and so is an identity in
// either letter case: given twice, the file is refused; given once, it merges into the firm's row
// that the database finds by it.
TEST_F(SynchronizationTest, CodesAndIdentitiesAreComparedAsTheDatabaseComparesThem) {
    const qint64 firm = Insert(remote_, "Adresar", {{"Nazev", "Elektro Kovář"}, {"RepID", G("A1")}});
    Insert(remote_, "Kontakty", {{"Prijmeni", "Kovář"}, {"CisloAdr", firm}, {"RepID", G("K1")}});
    Insert(remote_, "Sklady", {{"Nazev", "Elektroinstalace"}, {"RepID", G("S1")}});
    Insert(remote_, "CenHlad", {{"Zkratka", QString::fromUtf8("ÉX")}, {"Popis", "Export"}, {"Hodnota", 5.0}});
    const qint64 group =
        Insert(remote_, "CenSkup", {{"Zkratka", QString::fromUtf8("ČR")}, {"Popis", "Čechy"}});
    Insert(remote_, "CenSkupPol",
           {{"IDCenSkup", group}, {"Zkratka", QString::fromUtf8("ÉX")}, {"Hodnota", 5.0}});
    const QString dat = PathOf("prenos.dat");
    ASSERT_TRUE(Export(true, true, dat)) << error_.toStdString();
    const qint64 lGroup =
        Insert(local_, "CenSkup", {{"Zkratka", QString::fromUtf8("ČR")}, {"Popis", "Zdejší"}});
    const QStringList before = Snapshot(local_);

    struct Case {
        const char* name;
        QString sql;
        const char* table;
        const char* why;
    };
    const Case kCases[] = {
        {"a group code with a combining caron",
         "INSERT INTO CenSkup (Zkratka, Popis) VALUES ('C' || char(780) || 'R', 'Rozložená')", "CenSkup",
         "Stejnou zkratku má i řádek 1."},
        {"a level code with a combining acute",
         "INSERT INTO CenHlad (Zkratka, Popis, Hodnota) VALUES ('E' || char(769) || 'x', 'Rozložená', 5)",
         "CenHlad", "Stejnou zkratku má i řádek 1."},
        {"an identity in another letter case",
         "DROP INDEX [Adresar.RepID]; INSERT INTO Adresar (Nazev, RepID) SELECT 'Kopie', lower(RepID) FROM "
         "Adresar",
         "Adresar", "Stejný identifikátor má i řádek 1."},
    };
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.name);
        ImportRefused(
            EditedTransferFile(dat, PathOf(QString("twice%1/").arg(i)), PathOf("edited.dat"), c.sql),
            {QString("(tabulka %1), řádek 2").arg(c.table), QString::fromUtf8(c.why)}, before);
    }

    // Given once in the other form, the code finds the firm's group, which keeps its ID and takes the
    // file's rules.
    const QString decomposed = EditedTransferFile(dat, PathOf("decomposed/"), PathOf("decomposed.dat"),
                                                  "UPDATE CenSkup SET Zkratka = 'C' || char(780) || 'R'");
    ASSERT_TRUE(Import(decomposed, true, true, true)) << error_.toStdString();
    EXPECT_EQ(Column(local_, "SELECT ID FROM CenSkup"), QStringList{QString::number(lGroup)});
    EXPECT_EQ(Rules(local_, lGroup), QStringList{QString::fromUtf8("ÉX=5")});
}

// The level rules the repricing would call inconsistent, and whole-number columns holding what no
// whole number is, refuse the file before anything is merged: the firm takes the file's levels,
// groups and rules whole, and its repricing would stop on the first, while the data layer would read
// a fraction cut off and an infinity as the largest whole number.
TEST_F(SynchronizationTest, LevelRulesTheRepricingRefusesAndNumbersNoWholeColumnHoldsRefuseTheFile) {
    const qint64 sheet =
        Insert(remote_, "Sklady", {{"Nazev", "Elektroinstalace"}, {"Poradi", 1}, {"RepID", G("S1")}});
    const qint64 group =
        Insert(remote_, "Skupiny", {{"Sklad", sheet}, {"Nazev", "Kabely"}, {"RepID", G("G1")}});
    Insert(remote_, "Zasoby",
           {{"Sklad", sheet}, {"Skupina", group}, {"Popis", "CYKY 3x2,5"}, {"Zaok", 1}, {"RepID", G("I1")}});
    const TRow level = {{"Hodnota", 5.0}, {"TypHodnoty", 0},    {"VychCena", 0},
                        {"Zaok", 1},      {"Prepocitat", true}, {"SDPH", false}};
    TRow vo = level, mo = level;
    vo["Zkratka"] = "VO";
    mo["Zkratka"] = "MO";
    Insert(remote_, "CenHlad", vo);
    Insert(remote_, "CenHlad", mo);
    const qint64 priceGroup = Insert(remote_, "CenSkup", {{"Zkratka", "A"}, {"Popis", "Skupina A"}});
    TRow takenOver = vo, own = mo;
    takenOver["IDCenSkup"] = priceGroup;
    takenOver["Prevzato"] = true;
    own["IDCenSkup"] = priceGroup;
    own["Prevzato"] = false;
    own["Hodnota"] = 8.0;
    Insert(remote_, "CenSkupPol", takenOver);
    Insert(remote_, "CenSkupPol", own);
    const QString dat = PathOf("prenos.dat");
    ASSERT_TRUE(Export(false, true, dat)) << error_.toStdString();
    Insert(local_, "Adresar", {{"Nazev", "Místní firma"}, {"RepID", G("L1")}});
    const QStringList before = Snapshot(local_);

    const QString missing = QString::fromUtf8("neexistuje v seznamu cenových hladin");
    const QString differs = QString::fromUtf8("přebírá hodnoty z původní cen. hladiny");
    struct Case {
        const char* name;
        QString sql;
        QStringList named;
    };
    const Case kCases[] = {
        {"a level deleted, its rule kept",
         "DELETE FROM CenHlad WHERE Zkratka = 'MO'",
         {"(tabulka CenSkupPol), řádek 2", "Cenová skupina \"A\": cenová hladina \"MO\" " + missing + "."}},
        {"a rule of a code no level has",
         "UPDATE CenSkupPol SET Zkratka = 'XX' WHERE Zkratka = 'MO'",
         {"(tabulka CenSkupPol), řádek 2", "cenová hladina \"XX\" " + missing}},
        {"a rule of its level in another letter case",
         "UPDATE CenSkupPol SET Zkratka = 'mo' WHERE Zkratka = 'MO'",
         {"řádek 2", missing}},
        {"a taken-over rule of its own value",
         "UPDATE CenSkupPol SET Hodnota = 7 WHERE Zkratka = 'VO'",
         {"(tabulka CenSkupPol), řádek 1", ": cenová hladina \"VO\" - " + differs}},
        {"a taken-over rule whose level rounds otherwise",
         "UPDATE CenHlad SET Zaok = 2 WHERE Zkratka = 'VO'",
         {"řádek 1", differs}},
        {"two rules for one level",
         "INSERT INTO CenSkupPol (IDCenSkup, Hodnota, TypHodnoty, VychCena, Prevzato, Zaok, Prepocitat, "
         "SDPH, "
         "Zkratka) SELECT IDCenSkup, 9, TypHodnoty, VychCena, Prevzato, Zaok, Prepocitat, SDPH, Zkratka FROM "
         "CenSkupPol WHERE Zkratka = 'MO'",
         {"(tabulka CenSkupPol), řádek 3", "Stejnou cenovou hladinu má tato cenová skupina i v řádku 2."}},
        {"an infinite rounding",
         "UPDATE CenHlad SET Zaok = 9e999 WHERE Zkratka = 'MO'",
         {"(tabulka CenHlad), řádek 2", "sloupec Zaok, hodnota nekonečno", "není platné číslo"}},
        {"a fraction of a kind",
         "UPDATE CenSkupPol SET TypHodnoty = 1.5 WHERE Zkratka = 'MO'",
         {"(tabulka CenSkupPol), řádek 2", "sloupec TypHodnoty, hodnota 1,5", "není celé číslo"}},
        {"a sheet's order minus infinite",
         "UPDATE Sklady SET Poradi = -9e999",
         {"(tabulka Sklady), řádek 1", "sloupec Poradi, hodnota minus nekonečno"}},
        {"an item's rounding past a whole number",
         "UPDATE Zasoby SET Zaok = 9223372036854775807",
         {"(tabulka Zasoby), řádek 1", "sloupec Zaok", "nejvýše"}},
    };
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(
            Import(EditedTransferFile(dat, PathOf(QString("rules%1/").arg(i)), PathOf("edited.dat"), c.sql),
                   false, true));
        EXPECT_TRUE(error_.startsWith(QString::fromUtf8(kSyncValuesRefused))) << error_.toStdString();
        for (const QString& part : c.named)
            EXPECT_TRUE(error_.contains(part)) << error_.toStdString() << "\n  lacks: " << part.toStdString();
        EXPECT_EQ(Snapshot(local_), before);
    }

    // As the other computer wrote it, the file goes in with its rules.
    ASSERT_TRUE(Import(dat, false, true)) << error_.toStdString();
    const qint64 lGroup = Value(local_, "SELECT ID FROM CenSkup WHERE Zkratka = 'A'").toLongLong();
    EXPECT_EQ(Rules(local_, lGroup), (QStringList{"MO=8", "VO=5"}));
}

// Every value of the price list is held to what its card takes: a number outside the card's choice
// box, a level's percentage the card refuses, a group's or an item's margin and rabat past what the
// card's field holds (whatever "vlastní nastavení" says), an item's prices from which the item card
// would derive one it cannot store, a yes/no other than 1 or 0, more fixed levels in a group than an
// item has slots for, and a sheet without its one basic group. Each refuses the file whole, naming
// the table, the row and the column, and the firm stays as it was.
TEST_F(SynchronizationTest, ValuesAndRowsTheCardsWouldNotSaveRefuseTheFileWhole) {
    Insert(remote_, "Adresar", {{"Nazev", "Elektro Kovář"}, {"RepID", G("A1")}});
    const qint64 sheet = Insert(remote_, "Sklady", {{"Nazev", "Elektro"}, {"Poradi", 1}, {"RepID", G("S1")}});
    const qint64 group = Insert(
        remote_, "Skupiny", {{"Sklad", sheet}, {"Nazev", "Kabely"}, {"Zakladni", false}, {"RepID", G("G1")}});
    Insert(remote_, "Zasoby",
           {{"Sklad", sheet},
            {"Skupina", group},
            {"Popis", "CYKY 3x2,5"},
            {"Zaok", 1},
            {"TypHodnoty", 1},
            {"SDPH", true},
            {"Dostupnost", "S"},
            {"RepID", G("I1")}});
    const TRow level = {{"Zkratka", "VO"},    {"Popis", "Velkoobchod"}, {"Hodnota", 5.0},
                        {"TypHodnoty", 0},    {"VychCena", 0},          {"Zaok", 1},
                        {"Prepocitat", true}, {"SDPH", false}};
    Insert(remote_, "CenHlad", level);
    for (const char* code : {"F1", "F2", "F3", "F4"})
        Insert(remote_, "CenHlad", {{"Zkratka", code}, {"Popis", "Fixní"}, {"Prepocitat", false}});
    const qint64 priceGroup = Insert(
        remote_, "CenSkup", {{"Zkratka", "A"}, {"Popis", "Skupina A"}, {"Vlastni", true}, {"TypHodnoty", 1}});
    TRow rule = level;
    rule.erase("Popis");
    rule["IDCenSkup"] = priceGroup;
    rule["Prevzato"] = false;
    rule["Hodnota"] = 8.0;
    Insert(remote_, "CenSkupPol", rule);
    for (const char* code : {"F1", "F2", "F3"})
        Insert(remote_, "CenSkupPol",
               {{"IDCenSkup", priceGroup}, {"Zkratka", code}, {"Prevzato", true}, {"Prepocitat", false}});
    const QString dat = PathOf("prenos.dat");
    ASSERT_TRUE(Export(true, true, dat)) << error_.toStdString();
    Insert(local_, "Adresar", {{"Nazev", "Místní firma"}, {"RepID", G("L1")}});
    const QStringList before = Snapshot(local_);

    const QString notAChoice = QString::fromUtf8("Hodnota není mezi volbami karty");
    const QString rabatTooHigh = QString::fromUtf8(kGroupRabatTooHigh);
    const QString rabatTooLow =
        QString::fromUtf8(kGroupRabatTooLow).arg(QString::fromUtf8("-99 999 999 999,99"));
    const QString yesNo = QString::fromUtf8("Hodnota ano/ne se ukládá jen jako 1 (ano) nebo 0 (ne).");
    struct Case {
        const char* name;
        QString sql;
        QStringList named;
    };
    const Case kCases[] = {
        {"a level of kind 3",
         "UPDATE CenHlad SET TypHodnoty = 3 WHERE Zkratka = 'VO'",
         {"(tabulka CenHlad), řádek 1", "sloupec TypHodnoty, hodnota 3", notAChoice, "2 = rabat"}},
        {"a level starting from price 2",
         "UPDATE CenHlad SET VychCena = 2 WHERE Zkratka = 'VO'",
         {"(tabulka CenHlad), řádek 1", "sloupec VychCena, hodnota 2", "1 = nákupní"}},
        {"a rule starting from price -1",
         "UPDATE CenSkupPol SET VychCena = -1 WHERE Zkratka = 'VO'",
         {"(tabulka CenSkupPol), řádek 1", "sloupec VychCena, hodnota -1", notAChoice}},
        {"a rule of kind 3",
         "UPDATE CenSkupPol SET TypHodnoty = 3 WHERE Zkratka = 'VO'",
         {"(tabulka CenSkupPol), řádek 1", "sloupec TypHodnoty", notAChoice}},
        {"a level's discount of 150 %",
         "UPDATE CenHlad SET Hodnota = 150 WHERE Zkratka = 'VO'",
         {"(tabulka CenHlad), řádek 1", "sloupec Hodnota, hodnota 150", kSlevaTooHigh}},
        {"a rule's rabat of 150 %",
         "UPDATE CenSkupPol SET TypHodnoty = 2, Hodnota = 150 WHERE Zkratka = 'VO'",
         {"(tabulka CenSkupPol), řádek 1", "sloupec Hodnota, hodnota 150", kRabatTooHigh}},
        {"a level's value past the amount limit",
         "UPDATE CenHlad SET TypHodnoty = 1, Hodnota = 1e12 WHERE Zkratka = 'VO'",
         {"(tabulka CenHlad), řádek 1", "sloupec Hodnota"}},
        {"a fourth fixed level in a group",
         "INSERT INTO CenSkupPol (IDCenSkup, Zkratka, Prevzato, Prepocitat) SELECT IDCenSkup, 'F4', True, "
         "False FROM CenSkupPol WHERE Zkratka = 'F3'",
         {"(tabulka CenSkupPol), řádek 5", kTooManyFixedLevels}},
        {"a level rounding outside its box",
         "UPDATE CenHlad SET Zaok = 3 WHERE Zkratka = 'VO'",
         {"(tabulka CenHlad), řádek 1", "sloupec Zaok, hodnota 3", "2 = na desetníky"}},
        {"a price group's rule of kind 2",
         "UPDATE CenSkup SET TypHodnoty = 2",
         {"(tabulka CenSkup), řádek 1", "sloupec TypHodnoty, hodnota 2", "1 = pevného rabatu"}},
        {"a price group rounding to -1",
         "UPDATE CenSkup SET Zaok = -1",
         {"(tabulka CenSkup)", "sloupec Zaok"}},
        // The group keeps its own item settings: its rabat is held to its field all the same.
        {"a group's rabat of 101 %",
         "UPDATE CenSkup SET Rabat = 101",
         {"(tabulka CenSkup), řádek 1", "sloupec Rabat, hodnota 101", rabatTooHigh}},
        {"a group's rabat past what its field holds",
         "UPDATE CenSkup SET Rabat = 99999999999.9999",
         {"(tabulka CenSkup), řádek 1", "sloupec Rabat", rabatTooHigh}},
        {"a group's rabat below what its field holds",
         "UPDATE CenSkup SET Rabat = -99999999999.9999",
         {"(tabulka CenSkup), řádek 1", "sloupec Rabat", rabatTooLow}},
        {"a group's rabat written as a text",
         "UPDATE CenSkup SET Rabat = '1e3'",
         {"(tabulka CenSkup), řádek 1", "sloupec Rabat", rabatTooHigh}},
        {"a group's margin past what its field holds",
         "UPDATE CenSkup SET Marze = 99999999999.9999",
         {"(tabulka CenSkup), řádek 1", "sloupec Marze", "99 999 999 999,99"}},
        {"an item's margin past what its field holds",
         "UPDATE Zasoby SET Marze = 99999999999.9999",
         {"(tabulka Zasoby), řádek 1", "sloupec Marze", "99 999 999 999,99"}},
        {"an item's rabat below what its field holds",
         "UPDATE Zasoby SET Rabat = -99999999999.9999",
         {"(tabulka Zasoby), řádek 1", "sloupec Rabat", "-99 999 999 999,99"}},
        {"a sale price whose price with VAT cannot be stored",
         "UPDATE Zasoby SET SDPH = False, PrCenaBDPH = 90000000000, PrCenaSDPH = 0, SazbaDPH = 21",
         {"(tabulka Zasoby), řádek 1", "sloupec PrCenaBDPH", "cenu s daní"}},
        {"a purchase price and margin whose sale price cannot be stored",
         "UPDATE Zasoby SET Prepocitat = True, TypHodnoty = 0, NakCena = 90000000000, Marze = 50",
         {"(tabulka Zasoby), řádek 1", "sloupec Marze", "pevné marže"}},
        {"a purchase price and rabat whose sale price cannot be stored",
         "UPDATE Zasoby SET Prepocitat = True, NakCena = 90000000000, Rabat = 50",
         {"(tabulka Zasoby), řádek 1", "sloupec Rabat", "pevného rabatu"}},
        {"an item's rule of kind 2",
         "UPDATE Zasoby SET TypHodnoty = 2",
         {"(tabulka Zasoby), řádek 1", "sloupec TypHodnoty", notAChoice}},
        {"an item's rounding outside its box",
         "UPDATE Zasoby SET Zaok = 7",
         {"(tabulka Zasoby), řádek 1", "sloupec Zaok, hodnota 7"}},
        {"an availability no box offers",
         "UPDATE Zasoby SET Dostupnost = 'Q'",
         {"(tabulka Zasoby), řádek 1", "sloupec Dostupnost, hodnota „Q“", "„S“ = S - skladem"}},
        {"an availability in a small letter",
         "UPDATE Zasoby SET Dostupnost = 's'",
         {"sloupec Dostupnost, hodnota „s“", notAChoice}},
        {"a yes/no of 0,5",
         "UPDATE Zasoby SET SDPH = 0.5",
         {"(tabulka Zasoby), řádek 1", "sloupec SDPH, hodnota 0,5", yesNo}},
        {"a yes/no of 2",
         "UPDATE CenSkup SET Vlastni = 2",
         {"(tabulka CenSkup), řádek 1", "sloupec Vlastni", yesNo}},
        {"a basic group of 0,5",
         "UPDATE Skupiny SET Zakladni = 0.5 WHERE Zakladni",
         {"(tabulka Skupiny), řádek 1", "sloupec Zakladni, hodnota 0,5", yesNo}},
        {"a sheet with no basic group",
         "UPDATE Skupiny SET Zakladni = False",
         {"(tabulka Sklady), řádek 1 „Elektro“", BasicGroupsFault(0)}},
        {"a sheet with two basic groups",
         "UPDATE Skupiny SET Zakladni = True",
         {"(tabulka Skupiny), řádek 2 „Kabely“", "sloupec Zakladni, hodnota ano", BasicGroupsFault(2)}},
    };
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(
            Import(EditedTransferFile(dat, PathOf(QString("card%1/").arg(i)), PathOf("edited.dat"), c.sql),
                   true, true));
        EXPECT_TRUE(error_.startsWith(QString::fromUtf8(kSyncValuesRefused))) << error_.toStdString();
        const QString line = error_.section('\r', 1, 1);
        for (const QString& part : c.named)
            EXPECT_TRUE(line.contains(part)) << line.toStdString() << "\n  lacks: " << part.toStdString();
        EXPECT_EQ(Snapshot(local_), before);
    }

    // As the cards wrote it, the file goes in: three fixed levels, the whole price as a discount,
    // percentages at the ends of their fields, a rabat of the whole price recalculated to a price of
    // 0, and the largest sale price whose price with VAT is stored.
    ASSERT_TRUE(Import(EditedTransferFile(dat, PathOf("whole/"), PathOf("whole.dat"),
                                          "UPDATE CenHlad SET Hodnota = 100 WHERE Zkratka = 'VO'; "
                                          "UPDATE CenSkup SET Rabat = 100, Marze = -99999999999.99; "
                                          "UPDATE Zasoby SET Marze = 99999999999.99, Rabat = 100, "
                                          "Prepocitat = True, NakCena = 90000000000, SazbaDPH = 21, "
                                          "PrCenaSDPH = 99999999999.9999, PrCenaBDPH = 0"),
                       true, true))
        << error_.toStdString();
    EXPECT_EQ(Column(local_, "SELECT Zkratka FROM CenSkupPol ORDER BY Zkratka"),
              (QStringList{"F1", "F2", "F3", "VO"}));
}

// A firm whose earlier cards saved two price levels or two price groups of codes the database takes
// as one still travels: the export writes the first of each code alone, names what it left out, and
// writes every code that named either in the first one's spelling, so that the file goes in whole.
// A group keeps only the kept level's own rule, stored first or not: the firm priced the kept level's
// customers by it alone, and a group with no rule of the kept level prices them by the base price, in
// the other firm too. The firm itself stays as it was.
TEST_F(SynchronizationTest, AFirmHoldingTwoCodesTheDatabaseTakesAsOneTravelsWithTheFirstOfThem) {
    const QString composedE = QString::fromUtf8("É");
    const QString combiningE = QString("E") + QChar(0x0301);
    const QString composedC = QString::fromUtf8("Č");
    const QString combiningC = QString("C") + QChar(0x030C);
    Insert(remote_, "Adresar", {{"Nazev", "Odběratel"}, {"CenHladina", combiningE}, {"RepID", G("A1")}});
    const qint64 sheet = Insert(remote_, "Sklady", {{"Nazev", "Elektro"}, {"Poradi", 1}, {"RepID", G("S1")}});
    const qint64 basic = Value(remote_, "SELECT ID FROM Skupiny").toLongLong();
    Insert(remote_, "Zasoby",
           {{"Sklad", sheet},
            {"Skupina", basic},
            {"Popis", "Jistič"},
            {"CenSkupina", combiningC},
            {"CenHlad1", combiningE},
            {"RepID", G("I1")}});
    const TRow level = {
        {"TypHodnoty", 0}, {"VychCena", 0}, {"Zaok", 0}, {"Prepocitat", true}, {"SDPH", false}};
    TRow first = level, second = level;
    first.insert({{"Zkratka", composedE}, {"Popis", "Sleva 5"}, {"Hodnota", 5.0}});
    second.insert({{"Zkratka", combiningE}, {"Popis", "Sleva 7"}, {"Hodnota", 7.0}});
    Insert(remote_, "CenHlad", first);
    Insert(remote_, "CenHlad", second);
    const qint64 kept = Insert(remote_, "CenSkup", {{"Zkratka", composedC}, {"Popis", "Čechy"}});
    const qint64 left = Insert(remote_, "CenSkup", {{"Zkratka", combiningC}, {"Popis", "Rozložená"}});
    const qint64 secondOnly = Insert(remote_, "CenSkup", {{"Zkratka", "MOR"}, {"Popis", "Morava"}});
    TRow followsSecond = second, followsFirst = first;
    followsSecond.erase("Popis");
    followsFirst.erase("Popis");
    followsSecond.insert({{"Prevzato", true}});
    followsFirst.insert({{"Prevzato", true}});
    const auto rule = [&](TRow row, qint64 group) {
        row.insert({{"IDCenSkup", group}});
        Insert(remote_, "CenSkupPol", row);
    };
    rule(followsSecond, kept);
    rule(followsFirst, kept);
    rule(followsFirst, left);
    rule(followsSecond, secondOnly);
    const QStringList remoteBefore = Snapshot(remote_);

    TSynchronization sync(false);
    sync.Firm = &remote_;
    const QString dat = PathOf("prenos.dat");
    ASSERT_TRUE(sync.ExportToFile(dat, nullptr)) << sync.ErrorText.toStdString();
    EXPECT_EQ(sync.Notes,
              (QStringList{QString::fromUtf8(kSyncSameCodeLevel)
                               .arg(combiningE, QString("Sleva 7"), composedE, QString("Sleva 5")),
                           QString::fromUtf8(kSyncSameCodeGroup)
                               .arg(combiningC, QString::fromUtf8("Rozložená"), composedC,
                                    QString::fromUtf8("Čechy"))}));
    EXPECT_EQ(Snapshot(remote_), remoteBefore);

    ASSERT_TRUE(Import(dat, true, true)) << error_.toStdString();
    EXPECT_EQ(Column(local_, "SELECT Zkratka FROM CenHlad"), QStringList{composedE});
    EXPECT_EQ(Value(local_, "SELECT Hodnota FROM CenHlad").toDouble(), 5);
    QStringList groupCodes = Column(local_, "SELECT Zkratka FROM CenSkup");
    groupCodes.sort();
    EXPECT_EQ(groupCodes, (QStringList{"MOR", composedC}));
    const qint64 local =
        Value(local_, QString("SELECT ID FROM CenSkup WHERE Popis = '%1'").arg(QString::fromUtf8("Čechy")))
            .toLongLong();
    EXPECT_EQ(Rules(local_, local), QStringList{composedE + "=5"});
    EXPECT_EQ(Rules(local_, Value(local_, "SELECT ID FROM CenSkup WHERE Popis = 'Morava'").toLongLong()),
              QStringList{});
    EXPECT_TRUE(Value(local_, "SELECT Prevzato FROM CenSkupPol").toBool());
    EXPECT_EQ(Column(local_, "SELECT CenSkupina || '|' || CenHlad1 FROM Zasoby"),
              QStringList{composedC + "|" + composedE});
    EXPECT_EQ(Column(local_, "SELECT CenHladina FROM Adresar"), QStringList{composedE});
}

namespace {

// A firm's few rows of every transferred table, exported by the other computer and taken here once.
struct TTravelledFirm {
    QString dat;
    QStringList before;  // the firm here after the first import
};

// `member` written anew as a UTF-16 database holding the same tables, indexes and rows, as a tool
// that keeps its databases in UTF-16 writes it.
void RewriteAsUtf16(const QString& member) {
    const QString utf16 = member + ".utf16";
    sqlite3* from = nullptr;
    sqlite3* to = nullptr;
    ASSERT_EQ(sqlite3_open(member.toUtf8().constData(), &from), SQLITE_OK);
    ASSERT_EQ(sqlite3_open(utf16.toUtf8().constData(), &to), SQLITE_OK);
    RegisterJetFunctions(from);
    RegisterJetFunctions(to);
    ASSERT_EQ(sqlite3_exec(to, "PRAGMA encoding = 'UTF-16le'; BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* schema = nullptr;
    sqlite3_prepare_v2(from,
                       "SELECT name, type, sql FROM sqlite_schema WHERE sql IS NOT NULL AND name NOT GLOB "
                       "'sqlite_*' ORDER BY type = 'index', rowid",
                       -1, &schema, nullptr);
    while (sqlite3_step(schema) == SQLITE_ROW) {
        const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(schema, 0));
        const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(schema, 1));
        ASSERT_EQ(sqlite3_exec(to, reinterpret_cast<const char*>(sqlite3_column_text(schema, 2)), nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        if (type != "table") continue;
        sqlite3_stmt* rows = nullptr;
        sqlite3_prepare_v2(from, ("SELECT * FROM [" + name + "]").c_str(), -1, &rows, nullptr);
        std::string marks;
        for (int c = 0; c < sqlite3_column_count(rows); ++c) marks += c ? ", ?" : "?";
        sqlite3_stmt* insert = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(to, ("INSERT INTO [" + name + "] VALUES (" + marks + ")").c_str(), -1,
                                     &insert, nullptr),
                  SQLITE_OK);
        while (sqlite3_step(rows) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(rows); ++c)
                sqlite3_bind_value(insert, c + 1, sqlite3_column_value(rows, c));
            EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_finalize(rows);
    }
    sqlite3_finalize(schema);
    ASSERT_EQ(sqlite3_exec(to, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(from);
    sqlite3_close(to);
    ASSERT_TRUE(QFile::remove(member));
    ASSERT_TRUE(QFile::rename(utf16, member));
}

// The uncompressed size that the first member of a zip archive states, in its local header and in
// the central directory, set to `size`: the archive then promises that much.
void StateMemberSize(const QString& archive, quint32 size) {
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const char le[4] = {char(size & 0xFF), char((size >> 8) & 0xFF), char((size >> 16) & 0xFF),
                        char((size >> 24) & 0xFF)};
    ASSERT_TRUE(bytes.startsWith("PK\x03\x04"));
    bytes.replace(22, 4, le, 4);
    const qsizetype central = bytes.indexOf("PK\x01\x02");
    ASSERT_GT(central, 0);
    bytes.replace(central + 24, 4, le, 4);
    file.seek(0);
    file.write(bytes);
}

}  // namespace

// A table that Unicode folding takes for another ("Adreſar" with a long s beside the real Adresar,
// whose columns were declared numbers) is another table to the engine and to the form check; a file
// whose index names a collation the program does not know is told to be no file of the program's
// form, in Czech, never with the engine's words; and a file keeping its texts in UTF-16 is refused.
TEST_F(SynchronizationTest, ADecoyTableOrAnUnknownCollationIsNoTransferFileOfTheProgramsForm) {
    const qint64 firm = Insert(remote_, "Adresar", {{"Nazev", "Elektro Kovář"}, {"RepID", G("A1")}});
    Insert(remote_, "Kontakty", {{"Prijmeni", "Kovář"}, {"CisloAdr", firm}, {"RepID", G("K1")}});
    Insert(remote_, "Sklady", {{"Nazev", "Elektroinstalace"}, {"RepID", G("S1")}});
    const QString dat = PathOf("prenos.dat");
    ASSERT_TRUE(Export(true, true, dat)) << error_.toStdString();
    ASSERT_TRUE(Import(dat, true, true, true)) << error_.toStdString();
    const QStringList before = Snapshot(local_);

    // The real table's name column declared a number, the decoy in the program's form beside it.
    const QString redeclared = RedeclaredColumn(local_, "Adresar", "Nazev", "INTEGER").section("; ", 1, 1);
    const QString decoy = EditedTransferFile(dat, PathOf("decoy/"), PathOf("decoy.dat"),
                                             QString::fromUtf8("ALTER TABLE Adresar RENAME TO Adreſar; %1; "
                                                               "INSERT INTO Adresar SELECT * FROM Adreſar")
                                                 .arg(redeclared));
    ImportRefusedForm(decoy,
                      {QString::fromUtf8("tabulka „Adreſar“: program takovou tabulku nezapisuje."),
                       QString::fromUtf8("tabulka Adresar, sloupec Nazev: je deklarován jako „INTEGER“")},
                      before);

    const QString collation =
        EditedTransferFile(dat, PathOf("collation/"), PathOf("collation.dat"),
                           LyingIndex("Neznama", "CREATE INDEX Neznama ON Adresar (RepID COLLATE NOCASE)",
                                      "CREATE INDEX Neznama ON Adresar (RepID COLLATE CS_NEZNAMA)"));
    EXPECT_FALSE(Import(collation, true, true, true));
    EXPECT_EQ(error_, QString::fromUtf8(kSyncNotOfForm).arg(collation) + "\r\r" +
                          QString::fromUtf8(kSyncNothingChanged));
    EXPECT_EQ(Snapshot(local_), before);

    // The same file kept in UTF-16, which the program never writes: the engine would convert its
    // texts on the way, and a broken character ("K", half of a pair, "B") would come out as another
    // character with the "B" lost. Refused whole, naming the first text of each table.
    const QString why = QString::fromUtf8(kSyncTextEncoding).arg("UTF-16le");
    struct Case {
        const char* name;
        const char* sql;  // run on the UTF-16 database
        QStringList named;
    };
    const Case kCases[] = {
        {"as the tool wrote it", "", {"(tabulka Adresar), řádek 1", "sloupec Nazev", why}},
        {"with a broken character",
         "UPDATE Adresar SET Nazev = CAST(X'4B0000DC4200' AS TEXT)",
         {"(tabulka Adresar), řádek 1", "sloupec Nazev", why}},
    };
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.name);
        const QString folder = PathOf(QString("utf16-%1/").arg(i));
        TZipError error;
        ASSERT_EQ(ZipExtract(dat, folder, {}, &error), 1);
        RewriteAsUtf16(folder + kSyncDataFileName);
        if (*c.sql != 0) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open((folder + kSyncDataFileName).toUtf8().constData(), &db), SQLITE_OK);
            RegisterJetFunctions(db);
            EXPECT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        const QString utf16 = PathOf(QString("utf16-%1.dat").arg(i));
        ASSERT_TRUE(ZipCreate(utf16, {{kSyncDataFileName, folder + kSyncDataFileName}}, &error));
        const QString line = ImportRefused(utf16, {}, before);
        for (const QString& part : c.named)
            EXPECT_TRUE(line.contains(part)) << line.toStdString() << "\n  lacks: " << part.toStdString();
        // Every table chosen is named by its first text.
        EXPECT_TRUE(error_.contains("(tabulka Kontakty), řádek 1")) << error_.toStdString();
    }
}

// The program writes every text as UTF-8, as text, and never begins one with the mark U+FEFF: a value
// of the file that is no such text (other bytes, bytes stored as bytes, a leading mark that readers
// drop) is refused, naming its table, row and column, instead of being mended on the way in. A mark
// inside a text reads back as it is stored: the firm that holds one sends it and takes it back.
TEST_F(SynchronizationTest, TextsTheProgramNeverWritesRefuseTheFileNamingTableRowAndColumn) {
    const qint64 firm = Insert(remote_, "Adresar", {{"Nazev", "Elektro Kovář"}, {"RepID", G("A1")}});
    Insert(remote_, "CenSkup", {{"Zkratka", "VO"}, {"Popis", "Velkoobchod"}});
    Insert(remote_, "Kontakty", {{"Prijmeni", "Kovář"}, {"CisloAdr", firm}, {"RepID", G("K1")}});
    const qint64 sheet = Insert(remote_, "Sklady", {{"Nazev", "Elektroinstalace"}, {"RepID", G("S1")}});
    const qint64 group =
        Insert(remote_, "Skupiny", {{"Sklad", sheet}, {"Nazev", "Kabely"}, {"RepID", G("G1")}});
    Insert(remote_, "Zasoby",
           {{"Sklad", sheet},
            {"Skupina", group},
            {"Popis", "CYKY 3x2,5"},
            {"Katalog", "CYKY325"},
            {"RepID", G("I1")}});
    Insert(remote_, "Zasoby",
           {{"Sklad", sheet},
            {"Skupina", group},
            {"Popis", "CYKY 3x1,5"},
            {"Katalog", "CYKY315"},
            {"RepID", G("I2")}});
    const QString dat = PathOf("prenos.dat");
    ASSERT_TRUE(Export(true, true, dat)) << error_.toStdString();
    ASSERT_TRUE(Import(dat, true, true, true)) << error_.toStdString();
    const QStringList before = Snapshot(local_);

    const QString notUtf8 = QString::fromUtf8(kSyncTextNotUtf8);
    const QString mark = QString::fromUtf8(kSyncTextByteOrderMark);
    const QString blob = QString::fromUtf8(kSyncNotText).arg(QString::fromUtf8(kSyncStoredAsBlob));
    struct Case {
        const char* name;
        QString sql;
        std::initializer_list<QString> named;
    };
    const Case kCases[] = {
        {"a name in another code page",  // "Kovář" as windows-1250 writes it
         "UPDATE Adresar SET Nazev = CAST(X'4B6F76E1F8' AS TEXT)",
         {"(tabulka Adresar), řádek 1", "sloupec Nazev", notUtf8}},
        {"a description beginning with the mark",
         "UPDATE Zasoby SET Popis = char(65279) || Popis WHERE Katalog = 'CYKY315'",
         {"(tabulka Zasoby), řádek 2", "sloupec Popis", mark}},
        {"a surname beginning with the mark",
         "UPDATE Kontakty SET Prijmeni = char(65279) || 'Kovář'",
         {"(tabulka Kontakty), řádek 1", "sloupec Prijmeni", mark}},
        // Bytes stored as bytes: a reader would make "K", two U+FFFD and "L" of them.
        {"a name given as bytes",
         "UPDATE Adresar SET Nazev = X'4BFFFE4C'",
         {"(tabulka Adresar), řádek 1", "sloupec Nazev, hodnota X'4BFFFE4C'", blob}},
        {"a price group's code given as bytes",
         "UPDATE CenSkup SET Zkratka = X'564F'",
         {"(tabulka CenSkup), řádek 1", "sloupec Zkratka, hodnota X'564F'", blob}},
        {"a sheet's name given as bytes in UTF-8",
         "UPDATE Sklady SET Nazev = CAST('Elektro' AS BLOB)",
         {"(tabulka Sklady), řádek 1", "sloupec Nazev", blob}},
        {"a note given as bytes",
         "UPDATE Zasoby SET Poznamka = X'00' WHERE Katalog = 'CYKY315'",
         {"(tabulka Zasoby), řádek 2", "sloupec Poznamka, hodnota X'00'", blob}},
        {"an identity given as bytes",
         "UPDATE Kontakty SET RepID = CAST(RepID AS BLOB)",
         {"(tabulka Kontakty), řádek 1", "sloupec RepID", blob}},
        {"a catalogue number with an overlong slash",
         "UPDATE Zasoby SET Katalog = CAST(X'4359C0AF' AS TEXT) WHERE Katalog = 'CYKY325'",
         {"(tabulka Zasoby), řádek 1", "sloupec Katalog", notUtf8}},
        {"a surrogate half",
         "UPDATE Kontakty SET Jmeno = CAST(X'4AEDA080' AS TEXT)",
         {"(tabulka Kontakty), řádek 1", "sloupec Jmeno", notUtf8}},
        {"a sequence cut short",
         "UPDATE Sklady SET Nazev = CAST(X'456CC3' AS TEXT)",
         {"(tabulka Sklady), řádek 1", "sloupec Nazev", notUtf8}},
    };
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.name);
        ImportRefused(EditedTransferFile(dat, PathOf(QString("text%1/").arg(i)), PathOf("edited.dat"), c.sql),
                      c.named, before);
    }

    // A mark inside a text goes in as it stands.
    const QString marked = QString::fromUtf8("Ko") + QChar(0xFEFF) + QString::fromUtf8("vář");
    ASSERT_TRUE(Import(EditedTransferFile(dat, PathOf("marked/"), PathOf("marked.dat"),
                                          "UPDATE Kontakty SET Prijmeni = '" + marked + "'"),
                       true, true, true))
        << error_.toStdString();
    EXPECT_EQ(Value(local_, "SELECT Prijmeni FROM Kontakty").toString(), marked);

    // Czech letters, quotes and signs as the program writes them go in.
    const QString plain = QString::fromUtf8("Žluťoučký kůň „úpěl“ ďábelské ódy – 3×2,5 mm² €");
    ASSERT_TRUE(
        Import(EditedTransferFile(dat, PathOf("plain/"), PathOf("plain.dat"),
                                  "UPDATE Zasoby SET Popis = '" + plain + "' WHERE Katalog = 'CYKY325'"),
               true, true, true))
        << error_.toStdString();
    EXPECT_EQ(Value(local_, "SELECT Popis FROM Zasoby WHERE Katalog = 'CYKY325'").toString(), plain);
}

// The database of a transfer file is unpacked only up to the size a firm's file can reach and only
// under its own name: a member that states more is refused before anything is written.
TEST_F(SynchronizationTest, TheTransferFileIsUnpackedOnlyUpToTheSizeOfAFirmsFile) {
    Insert(remote_, "Adresar", {{"Nazev", "Elektro Kovář"}, {"RepID", G("A1")}});
    Insert(remote_, "Sklady", {{"Nazev", "Elektroinstalace"}, {"RepID", G("S1")}});
    const QString dat = PathOf("prenos.dat");
    ASSERT_TRUE(Export(true, true, dat)) << error_.toStdString();
    const QStringList before = Snapshot(local_);

    const QString huge = PathOf("huge.dat");
    ASSERT_TRUE(QFile::copy(dat, huge));
    StateMemberSize(huge, quint32(1) << 30);
    EXPECT_FALSE(Import(huge, true, true, true));
    EXPECT_EQ(error_, QString::fromUtf8(kSyncDataTooLarge).arg(kSyncDataFileName, huge, "1024", "512"));
    EXPECT_FALSE(QFile::exists(TSynchronization::WorkingFileName()));
    EXPECT_EQ(Snapshot(local_), before);

    // Two members that the name picks leave open which one is the firm's: no transfer file.
    const QString folder = PathOf("two/");
    TZipError error;
    ASSERT_EQ(ZipExtract(dat, folder, {}, &error), 1);
    const QString two = PathOf("two.dat");
    ASSERT_TRUE(ZipCreate(two,
                          {{kSyncDataFileName, folder + kSyncDataFileName},
                           {QString::fromLatin1(kSyncDataFileName).toUpper(), folder + kSyncDataFileName}},
                          &error))
        << error.message.toStdString();
    EXPECT_FALSE(Import(two, true, true, true));
    EXPECT_EQ(error_, QString::fromUtf8(kSyncNotTransferFile).arg(two));
    EXPECT_EQ(Snapshot(local_), before);

    ASSERT_TRUE(Import(dat, true, true, true)) << error_.toStdString();
    EXPECT_EQ(Column(local_, "SELECT Nazev FROM Adresar"), QStringList{QString::fromUtf8("Elektro Kovář")});
}
