#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

#include "platform/ui/VnDialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TCurrencyEdit;
class TDirectoryEdit;

// The settings dialog: the firm's own settings (core/FirmSettings.h) with the offer number series
// and five of the user's own settings. Nothing else writes the firm's settings rows.

// Whether FirmSettings shows the settings dialog after loading.
enum class TSettingsDialog { Hidden, Shown };
// Loads every firm setting and the user's five into FirmSettings(); with the dialog shown also runs
// the settings dialog and writes it back on OK.
void FirmSettings(TSettingsDialog shown);

// The settings dialog. Built and filled by FirmSettings; tests reach its controls by name.
class TfrmNastaveni : public TVnDialog {
    Q_OBJECT
public:
    explicit TfrmNastaveni(QWidget* parent = nullptr);

    QTabWidget* pcNastaveni = nullptr;
    QWidget* tsFirma = nullptr;
    QWidget* tsGlobalni = nullptr;
    QWidget* tsUzivatel = nullptr;

    QLineEdit* edNazev = nullptr;
    QLineEdit* edUlice = nullptr;
    QLineEdit* edPSC = nullptr;
    QLineEdit* edMisto = nullptr;
    QLineEdit* edStat = nullptr;
    QLineEdit* edICO = nullptr;
    QLineEdit* edDIC = nullptr;
    QLineEdit* edTelefon = nullptr;
    QLineEdit* edFax = nullptr;
    QLineEdit* edMobil = nullptr;
    QLineEdit* edEmail = nullptr;
    QLineEdit* edInternet = nullptr;
    QPushButton* btnLogo = nullptr;
    QLabel* imgLogo = nullptr;

    TCurrencyEdit* curZakladni = nullptr;
    TCurrencyEdit* curSnizena = nullptr;
    QCheckBox* chckDalsiSnizena = nullptr;
    TCurrencyEdit* curDalsiSnizena = nullptr;
    QCheckBox* chckZaokrouhlit = nullptr;
    QComboBox* cbxLogovani = nullptr;
    QComboBox* cbxVychoziSazba = nullptr;
    QComboBox* cbxVychoziTypCeny = nullptr;
    QCheckBox* chckKomentar = nullptr;
    QLineEdit* edMena = nullptr;
    QCheckBox* chckPlatba = nullptr;
    QLineEdit* edPlatba = nullptr;
    QCheckBox* chckDoprava = nullptr;
    QLineEdit* edDoprava = nullptr;
    TDirectoryEdit* dirObrazky = nullptr;
    QLabel* lblZmenit = nullptr;
    QLineEdit* edPrefix = nullptr;
    QSpinBox* spCislo = nullptr;
    QSpinBox* spPocetMist = nullptr;

    QCheckBox* chckTisk = nullptr;
    QCheckBox* chckSablona = nullptr;
    QLineEdit* edSablona = nullptr;
    QPushButton* btnSablona = nullptr;
    QCheckBox* chckDotaz = nullptr;
    QCheckBox* chckHromadne = nullptr;
    QCheckBox* chckNezobrazovatNC = nullptr;

    QPushButton* btnOK = nullptr;
    QPushButton* btnStorno = nullptr;
    QPushButton* btnNapoveda = nullptr;

    // The next number of the series as the dialog showed it: OK writes a next number only when the
    // user changed it, so that numbers drawn meanwhile (or a stored one past the field's range) are
    // never taken back and given out twice.
    int ShownSeriesNext = 1;

    // The logo held by the dialog until OK: the picture file's bytes, empty for none.
    QByteArray LogoData;
    void SetLogo(const QByteArray& data);

    // The file the logo is loaded from; empty when the user cancelled. Replaceable for tests.
    std::function<QString(QWidget* parent)> ChooseLogoFile;

    // Runs the checks of OK in order; shows the first failure and answers false.
    [[nodiscard]] bool Validate();
    // "Načíst ze souboru" and "Smazat" of the logo button, and "Změnit" of the picture folder.
    void LoadLogoFromFile();
    void ClearLogo();
    void UnlockPictureFolder();
    void PickTemplate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateEnabled();
};

// Runs the dialog modally and answers its result. Replaceable, so that tests can fill it in.
extern std::function<int(TfrmNastaveni& dialog)> ExecSettingsDialog;
