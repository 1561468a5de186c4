#pragma once

#include <QByteArray>
#include <QString>

#include "platform/ui/ModalResult.h"

class TMemTable;

// What the later subsystems use of the address book: the address list as a picker, the documents
// linked to a record and their shared folder, and the card of one link. Free functions and plain
// values only; the windows behind them stay the address book's own.

// ---- the address list

// The two modes of the address list.
enum class TAddressListMode : int {
    Browse = 0,  // double-click and Enter edit the row
    Pick = 1,    // "Vložit do nabídky" is shown; double-click and Enter choose the row
};

// Opens the list (addressId 0) in the mode, or shows the firm addressId read-only on its card.
// Answers how the list closed (Ok, Cancel); in card mode None once the card was shown and closed,
// NotShown when it was refused or its row has gone; NotShown without the right. With closeAfter the query is
// closed before returning; otherwise a picker caller reads the chosen firm from the current row of adqAdresar
// and closes the query itself.
TShowResult ShowAddressList(TAddressListMode mode, bool closeAfter, int addressId);

// ---- linked documents

// A stored path that begins with it (in any letter case) names a file in the record's folder.
inline constexpr const char* kSharedFolderToken = "%SDILENA_SLOZKA%";

// True when the stored path begins with the token.
[[nodiscard]] bool IsSharedFolderPath(const QString& stored);
// Opens the file with its program; tells the user when it does not exist or no program takes it.
void OpenDocumentFile(const QString& path);
// Makes the memory table of a card's documents, a firm's or an offer's: Popis, File, Empty (the
// icon column), CopyFile, SmallIcon and ID (-1 for a link not stored yet), with the indexes "Popis"
// and "ID".
void PrepareDocumentTable(TMemTable& documents);
// The file's small icon as the document rows keep it (PNG bytes of a SmallIcon field).
QByteArray FileIconBytes(const QString& path);

// What the card of one linked document shows and gives back.
struct TDocumentLinkCard {
    QString Caption;
    QString Description;
    QString Link;
    bool CopyFile = false;
    bool CopyVisible = false;
    bool BrowseEnabled = true;
    bool BrowseAtOnce = false;
    // The record's shared folder as the card shows it; not shown when empty.
    QString SharedFolder;
    // The record's folder: a link with the token is checked there.
    QString DocumentFolder;
};
// Shows the card over the values; true after OK, with the description, the link and the copy flag
// (only where it was offered) taken back.
[[nodiscard]] bool ShowDocumentLinkCard(TDocumentLinkCard& card);
