#pragma once

#include <QString>
#include <QStringList>

#include "core/Login.h"
#include "core/Session.h"
#include "pricelist/PriceListApi.h"

class QPushButton;
class TADOQuery;
class TCardSession;

// What the lists and cards of the price list share beyond the window kit: the user's rights and
// record locks of their cards, and the item availability their choice lists offer. Nothing here is
// a widget; the kit itself is widgets/FormKit.

// The logged-in user's level in the price list, its sheets, groups, levels and price groups.
inline TAccessLevel CenikLevel() { return Session().CurrentUser.Cenik_AR; }

// Before a card of a code list opens: the user's right for adding or editing, the list opened with
// sql when closed, and its current row found again. False means stop: the user has been told.
[[nodiscard]] bool PrepareCodeCard(TADOQuery& list, const QString& sql, TAccessLevel level, bool add);

// Takes the lock of the record a card edits, or tells a user who may only read; either way a card
// that cannot be saved gets its OK disabled. False means stop: the lock could not be taken.
[[nodiscard]] bool LockCardRecord(TCardSession& card, TAccessLevel level, const QString& table, int id,
                                  QPushButton* okButton);

// Whether a row of the list other than the one keyed id already has the code, or one that is one
// code with it (SameCode): the database compares codes that way, so the two would stand for one
// level or group in every lookup. The list stays on its current row.
[[nodiscard]] bool CodeTaken(TADOQuery& list, int id, const QString& code);
// The card's code checked before it is saved: a new record's code, or an edited one's changed code,
// that another row of the list has is refused and the user told. True means the card stays open.
[[nodiscard]] bool RefuseTakenCode(TADOQuery& list, bool add, int id, const QString& code);

// An item's availability as its choice lists offer it ("<neuvedeno>" first) and the codes stored
// for the choices; the item card, the bulk texts and the filter show the same list.
QStringList AvailabilityTexts();
// The stored code of a list position ("" for "<neuvedeno>" and for a position out of range).
QString AvailabilityCode(int position);
// The list position of a stored code, case-insensitive; 0 for an empty or unknown code.
int AvailabilityPosition(const QString& code);
