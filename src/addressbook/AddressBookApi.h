#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "platform/ui/ModalResult.h"

class TADOConnection;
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

// Deletes the address of the ID from the firm database with its linked documents and its contacts,
// all or none of them. The files in the shared document folder stay. Answers how many addresses
// went: 0 when it was gone already.
int DeleteAddressRows(TADOConnection& firm, int id);

// ---- linked documents

// A stored path that begins with it names a file in the record's folder. The token is told by its
// 16 characters alone, the letters compared by their plain Latin capitals (a..z and A..Z), never by
// a rule of another alphabet.
inline constexpr const char* kSharedFolderToken = "%SDILENA_SLOZKA%";

// True when the stored path begins with the token.
[[nodiscard]] bool IsSharedFolderPath(const QString& stored);
// Opens the file with its program; tells the user when it does not exist or no program takes it.
void OpenDocumentFile(const QString& path);

// What a stored link names, read once for its check and for its use alike.
enum class TLinkKind {
    FullPath,      // a path the user chose, anywhere; taken as it stands
    SharedFolder,  // the token and a file in the record's folder
};
struct TDocumentLink {
    TLinkKind Kind = TLinkKind::FullPath;
    // The file: the stored text itself, or the record's folder followed by the whole text after the
    // token.
    QString Path;
};
// The one reading of a stored link, used by every route that checks, opens, copies or mails a
// document. A link with the token is refused (nothing) when no folder is given, when the rest of its
// text, read whole, climbs out of the record's folder with "..", or when a symbolic link stands at
// the file or at any folder between the data folder and it (another station may have planted one).
// A link whose beginning would read as the token only under some other letter rule (a Kelvin sign
// for K, a dotless i for I) is refused too: it is neither the token nor a path anyone chose. Other
// links are full paths the user chose, returned as they stand. The check of the folders on the way
// holds for this moment only: the copy into the record's folder reaches the folder and the file
// again and acts through what it opened.
[[nodiscard]] std::optional<TDocumentLink> ResolveDocumentLink(const QString& stored, const QString& folder);
// Opens the document a stored link names in the record's folder; a link refused by
// ResolveDocumentLink is refused with kLinkLeavesOpen. The document's program gets the path and
// opens the file by name (the one route where a path into the shared folder leaves the program), so
// the way to it is looked at again as the last act before the hand-over.
void OpenDocumentLink(const QString& stored, const QString& folder);
// Copies one document into the record's folder, as the copy on save does for each flagged row:
// every reason against it told as an error, the user asked before an existing copy is replaced.
// Nothing is written outside the data folder's document folders and no link is followed, neither
// at the source nor on the way to the target. True when copied; `target` is the copy's path.
bool CopyDocumentIntoFolder(const QString& source, const QString& folder, QString& target);

inline constexpr const char* kLinkLeavesOpen =
    "Odkaz na dokument %1 vede mimo složku dokumentů %2 (přes „..“, symbolický odkaz nebo značku sdílené "
    "složky psanou jinými znaky), dokument "
    "proto nebude otevřen.";
inline constexpr const char* kLinkLeavesCopy =
    "Odkaz na dokument %1 vede mimo složku dokumentů %2 (přes „..“, symbolický odkaz nebo značku sdílené "
    "složky psanou jinými znaky), dokument "
    "proto nebude zkopírován.";
inline constexpr const char* kLinkLeavesMail =
    "Odkaz na dokument %1 vede mimo složku dokumentů %2 (přes „..“, symbolický odkaz nebo značku sdílené "
    "složky psanou jinými znaky), dokument "
    "proto nebude připojen k e-mailu. Chcete pokračovat ?";
inline constexpr const char* kOutsideLinkMail =
    "Dokument %1 neleží ve složce dokumentů nabídky, odkaz na něj mohla uložit kterákoli stanice. Chcete "
    "ho k e-mailu připojit ?";
inline constexpr const char* kLinkLeavesCard =
    "Odkaz na dokument %1 vede mimo složku dokumentů %2 (přes „..“, symbolický odkaz nebo značku sdílené "
    "složky psanou jinými znaky), takový odkaz "
    "nelze uložit.";
inline constexpr const char* kSourceIsLink =
    "Soubor %1 je symbolický odkaz na jiný soubor, do sdílené složky se proto nekopíruje.";
// Makes the memory table of a card's documents, a firm's or an offer's: Popis, File, Empty (the
// icon column), CopyFile, SmallIcon and ID (-1 for a link not stored yet), with the indexes "Popis"
// and "ID".
void PrepareDocumentTable(TMemTable& documents);
// The file's small icon as the document rows keep it (PNG bytes of a SmallIcon field).
QByteArray FileIconBytes(const QString& path);
// The icon of the file a stored link names (ResolveDocumentLink); a refused link gets the blank one.
QByteArray DocumentLinkIconBytes(const QString& stored, const QString& folder);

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
