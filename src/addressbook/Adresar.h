#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "addressbook/AddressBookApi.h"
#include "core/PrintSource.h"
#include "platform/data/DataSource.h"
#include "platform/data/MemTable.h"
#include "widgets/FormKit.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QPushButton;
class TADOQuery;
class TColumn;
class TVnDBGrid;
struct TRect;

// The address list: the firms of the open firm's address book over the main window's adqAdresar,
// browsed, searched, sorted, marked, deleted, and picked for an offer. The list does not own the
// query: its current row is how a picked firm reaches the caller, so the list never closes it on
// its own account. It is made once and reused for every opening.

class TfrmAdresar : public TFormDialog {
    Q_OBJECT
public:
    explicit TfrmAdresar(QWidget* parent = nullptr);
    ~TfrmAdresar() override;

    TAddressListMode Mode() const { return mode_; }
    void SetMode(TAddressListMode mode);

    TDataSource dsAdresar;
    TVnDBGrid* grAdresar = nullptr;
    QWidget* panHledat = nullptr;
    QLineEdit* edtHledat = nullptr;
    QLabel* lblHledat = nullptr;

    QPushButton* btnAdrOk = nullptr;
    QPushButton* btnAdrStorno = nullptr;
    QPushButton* btnAdrPridat = nullptr;
    QPushButton* btnAdrOpravit = nullptr;
    QPushButton* btnAdrKopirovat = nullptr;
    QPushButton* btnAdrVyjmout = nullptr;
    QPushButton* btnObnovit = nullptr;
    QPushButton* btnAdrTisk = nullptr;
    QPushButton* btnOstatni = nullptr;
    QPushButton* btnNapoveda = nullptr;
    QMenu* pmOstatni = nullptr;
    QAction* ExportdoXML1 = nullptr;
    QAction* miPridatAdresuARES = nullptr;
    QAction* acSHNC = nullptr;

    // The print and export table: the marked rows, or every listed row when none is marked.
    TMemTable mtSeznamAdres;

    void btnAdrOkClick();
    void btnAdrStornoClick();
    // The register entry point passes the IČ to look up as the first line; a plain click passes none.
    void btnAdrPridatClick(const QStringList& registerIco = {});
    void btnAdrOpravitClick();
    void btnAdrKopirovatClick();
    void btnAdrVyjmoutClick();
    void btnObnovitClick();
    void btnAdrTiskClick();
    void ExportdoXML1Click();
    void miPridatAdresuARESClick();

    // Sorts the list by the column (when sortable) and moves it to the front.
    void SortByColumn(TColumn* column);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Runs a button's action unless the same action is already running (its busy flag).
    void Guarded(QPushButton* button, const std::function<void()>& action);
    void SearchTextChanged(const QString& text);
    void DrawAddressCell(QPainter& canvas, const TRect& rect, int dataColumn, TColumn* column,
                         uint32_t state);
    // Deletes the list's current row: false when the run must end (the row is in use or vanished).
    [[nodiscard]] bool DeleteCurrentAddress(bool single, int& standOnId);

    TAddressListMode mode_ = TAddressListMode::Browse;
};

// OK, Opravit, Vyjmout, Kopírovat, Tisk and Ostatní need a row; Přidat, Obnovit and Zavřít never.
void UpdateAddressListButtons();

// Refills mtSeznamAdres from the list in its order: the marked rows, or all when none is marked.
void BuildAddressExportTable();

// What print and XML export get of the address list: its export table of the marked addresses, or
// of all when none is marked.
TPrintSource AddressListPrintSource();

// The one address list of the run, made on first use when start-up has not made it.
TfrmAdresar* AddressListWindow();
// Makes the address list at start-up, so that its grid takes the user's column layout when a firm
// is opened. Owned by the main window.
void CreateAddressListWindow();
// The list goes before the main window's queries that it shows.
void DestroyAddressListWindow();

// Texts other windows of the address book share with the list.
inline constexpr const char* kAddressListCaption = "Adresář firem";
inline constexpr const char* kAddressLoading = "Načítám seznam Adresáře\rprosím čekejte...";
inline constexpr const char* kAddressGone = "Detail nelze zobrazit - adresa již byla smazána z adresáře.";
inline constexpr const char* kConfirmAddressDelete = "Opravdu chcete vyjmout adresu?";
inline constexpr const char* kConfirmAddressesDelete =
    "Varování: chystáte se smazat několik záznamů najednou!\r\rVyjmutí adresy je nevratná operace - "
    "opravdu chcete pokračovat a nenávratně smazat označené adresy?";
inline constexpr const char* kDeletingAddresses = "Mazání adres\rprosím čekejte...";
inline constexpr const char* kRegisterCaption = "Přidat adresu z registru ARES";
inline constexpr const char* kRegisterPrompt = "Zadejte IČ, které chcete vyhledat";
