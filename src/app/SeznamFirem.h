#pragma once

#include <QString>
#include <functional>

#include "core/Login.h"
#include "platform/data/DataSource.h"
#include "platform/data/MemTable.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/VnDialog.h"

class QAction;
class QLineEdit;
class QPushButton;
class TVnDBGrid;

// The firms of the data folder (one database file each), the window that lists them, and the opening
// of a firm on the main window's firm connection. Firm files are found whatever the case of their
// names; a firm is never deleted while another station has it open.

// The firm list. With pickOnly it only answers the chosen firm's name (without ".MDB") in fileName;
// otherwise OK opens the chosen firm. Answers how the list closed, NotShown without the right to it.
TShowResult ShowFirmList(bool pickOnly, QString& fileName);

// Opens the firm named by CurrentFirm on the firm connection, upgrades it, gives it its first sheet
// when it has none, and loads the user's working state and the firm settings. 0 when the firm is
// open, -1 when it cannot be (the user has been told). With `cause`, an error of the engine or of
// the file is not shown but given back there, in Czech, for the caller to tell with the firm's name;
// `cause` stays empty when the user has been told already (a structure the program refuses).
[[nodiscard]] int OpenFirmDatabase(QString* cause = nullptr);

// The first free "Firma<n>.MDB" of the data folder (n from 1), whatever the case of the names there;
// empty when every number up to the limit is taken.
QString NextNewFirmFile();
inline constexpr int kMaxNewFirmNumber = 10000;

// A file of a new firm's name that was there already and is no firm database: it stays as it is.
inline constexpr const char* kFileNotAFirmText =
    "Soubor %1 není databází firmy, firmu proto nelze vytvořit. Soubor přejmenujte nebo přesuňte mimo "
    "datovou složku a akci opakujte.";

// The phrase that must be typed to delete a firm.
inline constexpr const char* kDeleteFirmPhrase = "CHCI NENÁVRATNĚ SMAZAT FIRMU";

// Starts the database tool beside the program; false when it is not there. Tests replace it.
extern std::function<bool(const QString& program)> StartDatabaseTool;
// Shows the firm list modally; tests replace it to act in the window.
class TfrmSeznamFirem;
extern std::function<int(TfrmSeznamFirem& window)> ExecFirmListDialog;

class TfrmSeznamFirem : public TVnDialog {
    Q_OBJECT
public:
    explicit TfrmSeznamFirem(bool pickOnly, QWidget* parent = nullptr);
    ~TfrmSeznamFirem() override;

    TMemTable mtSeznamFirem;
    TDataSource dsSeznamFirem;
    TVnDBGrid* grSeznamFirem = nullptr;
    QLineEdit* edtSlozkaData = nullptr;
    QPushButton* btnVyberDatSlozky = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnStorno = nullptr;
    QPushButton* btnPridat = nullptr;
    QPushButton* btnVyjmout = nullptr;
    QPushButton* btnPridatDemo = nullptr;
    QPushButton* btnOpravitDB = nullptr;
    QPushButton* btnObnovitZalohu = nullptr;

    // Lists the firm databases of the data folder by their names, standing on the open firm.
    void FillList();

    void btnOkClick();
    void btnPridatClick();
    void btnVyjmoutClick();
    void btnPridatDemoClick();
    void btnOpravitDBClick();
    void btnVyberDatSlozkyClick();
    // Restores the current firm (the open one, or the one that could not be opened) from a backup;
    // a restore ends the program, and the list closes with it.
    void btnObnovitZalohuClick();

    bool PickOnly() const { return pickOnly_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // A button refused for the user's level tells so and answers false.
    [[nodiscard]] bool Allowed(TAccessLevel highestLevel);
    void UpdateButtons();
    bool pickOnly_;
};
