// The offer card's way to the address book's document services: the shared link card and the
// opening of a file with its program. Kept apart from the documents page, which works on the
// offer's own document model.

#include "addressbook/AddressBookApi.h"
#include "offers/NabidkaKart.h"

bool ShowOfferLinkCard(TfrmNabidkaKart::TLinkCardData& data) { return ShowDocumentLinkCard(data); }

void OpenOfferDocument(const QString& path) { OpenDocumentFile(path); }
