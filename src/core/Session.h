#pragma once

#include <QString>
#include <array>
#include <functional>

#include "core/Locks.h"
#include "core/Login.h"

// The state of one run of the program, from start-up to the end: where it works, who works with
// it, the working state of his profile, and the few switches the windows share. One value for the
// whole run, reached by Session(). Nothing here reads or writes a file or a database: the units
// that own each part fill it and store it.

// Whose documents the document helpers resolve: the address card's (the firm of adqAdresar's
// current row) or the offer card's (the offer of adqNabidky's current row).
enum class TDocumentFolderMode { Firm = 1, Offer = 2 };

// Whether an offer's two document totals are rounded to whole units; stored as `Nabidky.NabZaok` and
// the firm's default as its setting, by these numbers. Any other stored number rounds nothing and is
// kept as read.
enum class TOfferTotalsRounding : int { None = 0, WholeUnits = 1 };

// Ends the program's message loop; what RequestTermination does unless a test replaced it.
void QuitApplication();

struct TSession {
    // The folders the program works in, each ending in "/", set at start-up and kept until the end.
    QString ProgramFolder;      // the folder of the executable
    QString DataFolder;         // databases, shared by the stations
    QString PrintFolder;        // DataFolder + "PRINT/": report layouts and templates
    QString LockFolder;         // DataFolder + "LOCK/": lock files and change stamps
    QString PrivateTempFolder;  // this process's own temporary folder, closed to other users
    QString BackupFolder;       // "ZALOHY/" in the user's data folder, or beside a portable program
    // The firm open (or to open): its database file name without ".MDB".
    QString CurrentFirm;

    // First-run steps still to do, and whether the shipped report layouts may be edited in place.
    bool RunPrgFirst = true;
    bool RunPrgSetup = true;
    bool BuilderMode = false;

    // The database passwords, built from their stored form at start-up.
    QString MainDbPassword;
    QString FirmDbPassword;

    // The logged-in user, from the login to the end of the program. Before any login it is the
    // default user.
    TUser CurrentUser;

    // The working state (the per-user setting number in the comment): from the opening of a firm
    // to the end of the program. The lists and cards that own them read and update them while they
    // are open.
    bool OfferListLegendShown = true;                       // 5
    int CurrentSheetId = 1;                                 // 6
    bool PriceListGroupsShown = false;                      // 7: whether the price list shows its group panel
    int LastAddressID = 1;                                  // 8
    QString AddressListSort = QStringLiteral("NAZEV");      // 9, upper case
    int OfferListLastID = 1;                                // 10
    QString OfferListSortField = QStringLiteral("DOKLAD");  // 11, upper case
    QString PriceListGroupSort = QStringLiteral("NAZEV");   // 12, upper case
    QString PriceListItemSort = QStringLiteral("POPIS");    // 13, upper case
    int PriceListGroupPanelWidth = 161;                     // 14, the width of `panZasobySkupiny` in pixels
    int LastImportDefinitionID = 1;                         // 15
    QString BackupUserFolder;                               // 23
    bool BackupToStandardFolder = true;                     // 24
    bool BackupCommonData = false;                          // 25
    QString LastDocumentBrowseFolder;                       // 28
    int LastNoteID = -1001;                                 // 29
    bool SumMarkedItems = false;                            // 39
    int OfferHeadingsHeight = 0;                            // 66, the height in pixels the user gave the
                                                            // offer card's `grNadpisoveSoucty` with the
                                                            // divider; 0 while he has not

    // The number the next backup archive takes; read from the main database at start, written at
    // exit.
    int BackupCounter = 0;
    // Where the postal-code list stands when it opens next: the `Mista` row and its sort column
    // (upper case). Start-up puts it on the first row sorted by postal code.
    int LastPostalCodeID = 1;
    QString LastPostalCodeSort = QStringLiteral("PSC");
    // What ending the program does; tests put a recorder in its place.
    std::function<void()> RequestTermination = QuitApplication;
    // Set once either way out (the orderly end or TerminateProgram) has begun.
    bool Terminating = false;

    // The purchase-price switch: true means purchase prices, margins and profit are shown. It lives
    // in memory only; every firm opening and the settings dialog set it again from the profile.
    bool ShowPurchasePrices = true;
    // Settled desktop notes are listed too while this is on; off at every start.
    bool ShowDoneNotes = false;

    // While set, writing a change stamp does nothing (bulk runs stamp their tables themselves).
    bool ChangeStampsSuspended = false;
    // Per stamped table: the stamp this station last read or wrote.
    std::array<TDateTime, kStampedTableCount> LastSeenStamp = {0, 0, 0};

    // The one cancel flag of the program. Set only by the user (the working window's "<zrušit>"
    // and the "Přerušit" buttons of the bulk windows); every interruptible operation clears it
    // before it starts and after it has handled an interruption.
    bool WorkingCancelled = false;

    // Set by the card that handles documents: the address card sets Firm, the offer card Offer.
    TDocumentFolderMode DocumentFolderMode = TDocumentFolderMode::Firm;

    // The VAT rates and the rounding of totals of the offer open in the card. The card is one for
    // the whole run, so they are too: the totals, the item calculators and the VAT dialog read them.
    double OfferRateBasic = 0;
    double OfferRateReduced = 0;
    double OfferRateFurtherReduced = 0;  // 0: the offer has no further reduced rate
    TOfferTotalsRounding OfferRoundTotals = TOfferTotalsRounding::WholeUnits;
};

// The state of this run.
TSession& Session();

// Ends the program without saving anything of the user's profile (after a restore, a redirected data
// folder, a firm that could not be opened).
void TerminateProgram();
// True once either way out has begun.
[[nodiscard]] bool ProgramTerminating();
// Forgets that the program was ending; for tests that run the way out more than once.
void ResetProgramTermination();
