#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "platform/data/MemTable.h"
#include "platform/files/SharedRead.h"
#include "platform/shell/DesktopHelper.h"
#include "platform/ui/VnDialog.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class TfrmTisk;

// Sending the current record of a print dialog's source (an offer) by e-mail as a PDF. The mail
// client only gets the message to show: the user completes and sends it there. What happens to a
// sent record afterwards is its owner's affair, asked through the source.

// The recipient and whether the offer's linked documents go along.
class TfrmPoslatMail : public TVnDialog {
    Q_OBJECT
public:
    explicit TfrmPoslatMail(QWidget* parent = nullptr);

    QLineEdit* edtEmailAdresa = nullptr;
    QCheckBox* chckPripojDoc = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnStorno = nullptr;
    // The attachment paths in order, the PDF first.
    TMemTable mtAttach;

    // The address proposed from the customer's card, to name its field when it is refused.
    QString CustomerAddress;

    // OK needs an address, and one that is plainly an address.
    void acbtnOkExecute();
};

// What the mail client is handed: one recipient, no subject, no body, the files in order.
struct TMailMessage {
    QString To;
    QStringList Attachments;
    // The mail's own folder, which outlives the program (it holds the attachments): the output of the
    // mail program goes there too. Empty: none.
    QString Outbox;
};
// How handing a message to the desktop's mail client went.
enum class TMailResult {
    Handed,         // the client took the message
    UnderWay,       // the client shows the message and the user works in it: how it ends is told later
    NoMailProgram,  // no mail program is installed (or no way to reach one)
    Failed,         // the client was there but did not take the message
};
// Told once how a hand-over under way ended at last (Handed, or what failed).
using TMailLateEnd = std::function<void(TMailResult)>;
// Hands the message to the desktop's mail client and waits for its answer a moment only, while the
// windows go on. Tests replace it.
extern std::function<TMailResult(const TMailMessage&, const TMailLateEnd&)> MailSender;

// How long the mail client may take to refuse a message before the hand-over is taken as under way.
// A desktop without a mail program, or a client that refuses the message, says so within a second or
// two; a client that was not running yet is run in the foreground of the desktop's helper, whose
// answer then comes only when the user closes it. Longer would keep the user from his program while
// he writes; a refusal that comes later is still told.
inline constexpr int kMailHandOverMs = 5000;
// The wait actually used; tests shorten it.
extern int MailHandOverMs;

// A mail's attachments stay in its folder this long after it was handed over: the mail program may
// keep the message open for days (over a weekend, say) and read its files only as it sends it. The
// next e-mail removes older ones.
inline constexpr int kOutboxKeepDays = 7;
// The folder of the user's own, beside his data folders, that holds each mail's attachments.
QString MailOutboxFolder();

// The e-mail of the dialog's current report on its source's current record: 0 when the mail client
// was called, else -1.
int SendOfferByEmail(TfrmTisk& dialog);

// The fixed name of the e-mailed PDF in the private temporary folder.
QString OfferPdfPath();

inline constexpr const char* kMailCaption = "Odeslat e-mail";
inline constexpr const char* kCannotOverwriteTemp = "Nelze přepsat dočasný soubor %1";
inline constexpr const char* kEnterEmail = "Zadejte platnou e-mailovou adresu.";
inline constexpr const char* kCustomerEmailField = "E-mail na kartě adresy odběratele";
inline constexpr const char* kTypedEmailField = "E-mailová adresa";
inline constexpr const char* kGeneratingMail =
    "Generování e-mailu, spouštění výchozího poštovního klienta\r[prosím čekejte]";
inline constexpr const char* kMissingAttachment =
    "Soubor %1 neexistuje a nebude tedy připojen k e-mailu. Chcete pokračovat ?";
inline constexpr const char* kAttachmentNotCopied =
    "Soubor %1 nelze připojit k e-mailu: není to samostatný soubor (například jde o symbolický odkaz "
    "nebo vede přes něj), nebo ho nelze přečíst. Chcete pokračovat ?";
// A document larger than this is not attached. Mail servers take messages of some tens of MB at most,
// and a file grows by a third when it is encoded for mail: a larger one would come back undelivered,
// while its copy filled the outbox for days. A document that claims any size (a sparse file of 50 GB
// costs another station nothing) is refused before a byte of it is read.
inline constexpr qint64 kMailAttachmentMaxSize = 25 * kMegabyte;
inline constexpr const char* kAttachmentTooLarge =
    "Soubor %1 je větší než %2 MB, a proto nebude k e-mailu připojen (tak velkou přílohu poštovní servery "
    "nepřijmou). Chcete pokračovat ?";
// The folders in the outbox that hold a mail's attachments as they were handed over.
inline constexpr const char* kOutboxName = "POSTA";
inline constexpr const char* kOutboxPrefix = "e-mail";
inline constexpr const char* kOutboxNotMade = "Složku %1 pro přílohy e-mailu nelze vytvořit.";
inline constexpr const char* kNoMailProgram = kDesktopNoMailProgram;
inline constexpr const char* kMailProgramFailed = "Poštovní program nepřevzal e-mail k odeslání.";
// A client that took the message over and ended with a failure afterwards, while the user was back
// at his work.
inline constexpr const char* kLateNoMailProgram =
    "E-mail s nabídkou %1 nebyl odeslán: v systému není nainstalován žádný poštovní program.";
inline constexpr const char* kLateMailFailed =
    "E-mail s nabídkou %1 nejspíš nebyl odeslán: poštovní program skončil chybou. Pokud mezi "
    "odeslanou poštou chybí, odešlete nabídku znovu.";
inline constexpr const char* kSavePdfInstead = "\r\rChcete nabídku místo toho uložit jako soubor PDF?";
inline constexpr const char* kSavePdfTitle = "Uložit nabídku jako PDF";
inline constexpr const char* kSavePdfFilter = "Soubory PDF (*.pdf)|*.pdf|Všechny soubory (*.*)|*.*";
inline constexpr const char* kPdfSaved = "Nabídka byla uložena do souboru %1.";
inline constexpr const char* kPdfNotSaved = "Soubor %1 nelze uložit.";
