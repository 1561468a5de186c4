#pragma once

#include <QString>
#include <functional>

#include "platform/ui/ModalResult.h"
#include "platform/ui/VnDialog.h"
#include "widgets/ListDialog.h"

class QLineEdit;
class QPushButton;
class TVnDBGrid;

// The named option sets of a module (table `Filtry` of the firm): the picker that lists, renames
// and deletes them, and the dialog that asks for a name. Every user of the firm sees every set.

class TfrmVyberFiltru : public TListDialog {
    Q_OBJECT
public:
    explicit TfrmVyberFiltru(QWidget* parent = nullptr);
    ~TfrmVyberFiltru() override;

    // The picker while it is open (the rename dialog renames its current row).
    static TfrmVyberFiltru* Existing();

    TVnDBGrid* grFiltry = nullptr;
    QPushButton* btnOk = nullptr;

protected:
    bool EditRecord(int id) override;
    void DeleteCurrent() override;
};

class TfrmVyberFiltruDetail : public TVnDialog {
    Q_OBJECT
public:
    explicit TfrmVyberFiltruDetail(QWidget* parent = nullptr);
    QLineEdit* edtNazev = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnStorno = nullptr;
    void btnOkClick();
};

// Ok when a set was chosen, with the chosen set's name and `ID`.
[[nodiscard]] TShowResult ChooseSavedSettings(int module, QString& name, int& id);

// The modes of the name dialog: rename the picker's current set, or only ask for a name.
enum class TSavedSettingsNameMode : int { Rename = 0, AskName = 1 };
// How the dialog closed; the typed name in name. When only asking, store (when given) writes the set under
// the typed name before the dialog closes: a database error it cannot wait out is told and brings the dialog
// back with the name, as a refused rename does.
[[nodiscard]] TShowResult EditSavedSettingsName(TSavedSettingsNameMode mode, QString& name,
                                                const std::function<void(const QString&)>& store = {});

inline constexpr const char* kConfirmPresetDelete = "Opravdu chcete vyjmout tento záznam ?";
inline constexpr const char* kPresetNameMissing = "Musíte zadat název.";
inline constexpr const char* kPresetRenameFailed =
    "Při ukládání záznamu došlo k chybě: metoda \"Execute\" selhala.";
