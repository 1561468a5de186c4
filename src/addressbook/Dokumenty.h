#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include "addressbook/AddressBookApi.h"
#include "core/Session.h"

class TMemTable;

// The labels of the firm's fields whose values the mail and web buttons take.
inline constexpr const char* kEmailField = "E-mail";
inline constexpr const char* kWebField = "Internet";

// Documents linked to a firm or an offer, and the shared document folder under the data folder in
// which the program keeps its own copies of them, so that every station finds them. A stored path
// is either a full path, used as it stands, or the shared-folder token followed by a file name in
// the record's own folder. Nothing here ever deletes a linked document; only a copy that the user
// agreed to overwrite is replaced.

// Whose documents the helpers resolve is Session().DocumentFolderMode, set by the card that
// handles documents.

// The token of the shared folder and the helpers the offers use are declared with the address
// book's Api.

// DataFolder + "Dokumenty/" + CurrentFirm + "/" + the firm's ID + "/" (Firm), or
// + "Nabidky/" + the offer's ID + "/" (Offer). Empty when the list has no current row. The folder
// need not exist.
QString GetDocumentFolder(TDocumentFolderMode mode);

// Opens a web address; one without a scheme is taken as an "http://" address. Anything but a web
// page (another scheme, a local path) is refused in a message that names the field.
void OpenWebAddress(const QString& text, const QString& field = QString::fromUtf8(kWebField));
// Starts a message to the address in the mail program; what is no plain address is refused in a
// message that names the field.
void SendMailTo(const QString& address, const QString& field = QString::fromUtf8(kEmailField));

// The file's small icon (16 by 16), taken from the larger one; a missing file gives a blank icon.
QImage DrawFileIcon(const QString& path);

// Copies every row's file that is flagged CopyFile into the record's folder of the mode, asking
// before an existing copy is overwritten. A copied row's File becomes the token and the file name;
// a row that cannot be copied keeps its path (the user has been told why). Every row leaves without
// the flag.
void CopyDocumentsToSharedFolder(TMemTable& documents, TDocumentFolderMode mode);

inline constexpr const char* kFileMissing = "Soubor %1 neexistuje!";
inline constexpr const char* kNoAssociation = "Se souborem %1 není asociován žádný program.";
inline constexpr const char* kCannotMakeSharedFolder =
    "Nelze vytvořit sdílený adresář %1 pro zkopírování dokumentu.";
inline constexpr const char* kSourceMissing =
    "Odkaz na dokument %1 již není platný (soubor fyzicky neexistuje) - nelze ho proto zkopírovat do "
    "sdílené složky.";
inline constexpr const char* kSameSourceAndTarget =
    "Zdrojový odkaz dokumentu je stejný jako cílový - nelze kopírovat soubor sám na sebe.";
inline constexpr const char* kOverwriteQuestion = "Soubor %1 již existuje, opravdu ho chcete přepsat ?";
inline constexpr const char* kCannotOverwrite = "Nelze přepsat soubor (dokument) %1.";
inline constexpr const char* kCopyFailed = "Při kopírování souboru %1 na %2 došlo k chybě.";
inline constexpr const char* kFolderReplaced =
    "Složka dokumentů %1 byla mezitím nahrazena jinou (třeba odkazem jinam), dokument %2 proto nebude "
    "zkopírován.";
