#pragma once

#include <QString>
#include <functional>

#include "platform/ui/VnDialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The properties of one report definition: its name, description, kind and layout file. Used by
// the print dialog for a copy, a new report from disk and the properties of the current report.
class TfrmSestVlast : public TVnDialog {
    Q_OBJECT
public:
    explicit TfrmSestVlast(QWidget* parent = nullptr);

    QLineEdit* edtNazevSestavy = nullptr;
    QPlainTextEdit* edtPopisSestavy = nullptr;
    QLabel* lblTypSestavy = nullptr;
    QComboBox* cbxTypSest = nullptr;
    QLineEdit* edtNazevSouboru = nullptr;
    QLineEdit* edtKoncovka = nullptr;
    QPushButton* btnVyberSouboru = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnStorno = nullptr;

    // OK checks the names and closes only when they will do.
    void btnOKClick();
    void btnVyberSouboruClick();
};

// The file name proposed for a copy of the layout `source` (without folder and extension): the name
// without a leading "_" and cut before "[", with the first free "[n]" from 2 on; `number` is n
// (1000 when none up to 999 is free, the file then staying at "[999]").
QString CopyFileNameProposal(const QString& source, const QString& extension, int& number);

inline constexpr const char* kReportPropertiesCaption = "Vlastnosti tiskové sestavy";
inline constexpr const char* kFileNameMissing = "Musíte zadat název souboru.";
inline constexpr const char* kFileNameUnderscore =
    "Název souboru uživatelské sestavy nesmí začínat znakem \"_\". Opravte název souboru.";
inline constexpr const char* kReportNameMissing = "Musíte zadat název sestavy.";
inline constexpr const char* kLayoutMissing = "Soubor %1 neexistuje! Zadejte existující název souboru.";
inline constexpr const char* kOverwriteLayout = "Soubor %1 již existuje, opravdu ho chcete přepsat ?";
inline constexpr const char* kCopyLayoutFailed = "Při kopírování souboru %1 na %2 došlo k chybě.";
// Added to kCopyLayoutFailed when the layout to be copied cannot be taken: nothing was changed.
inline constexpr const char* kCopySourceUnreadable =
    "\rKopírovaný formulář chybí, je příliš velký, nebo to není soubor, ale odkaz jinam; žádný "
    "soubor se nezměnil.";
// Added to kCopyLayoutFailed when the layout grew past the size any layout may have while it was
// being copied (another station kept writing it): the copy stopped there.
inline constexpr const char* kCopySourceGrown =
    "\rKopírovaný formulář se během kopírování zvětšil přes %1 MB, kopírování bylo proto zastaveno; "
    "žádný soubor se nezměnil.";
// The folder of layouts itself cannot be reached (it is missing, or another station made it a link).
inline constexpr const char* kPrintFolderUnreachable =
    "Složku formulářů %1 nelze otevřít (chybí, nebo je to odkaz jinam), formulář proto nebyl zkopírován.";
inline constexpr const char* kPrintFolderReplaced =
    "Složka formulářů %1 byla mezitím nahrazena jinou (třeba odkazem jinam), formulář proto nebyl "
    "zkopírován.";
