/*
 * Shared checks for the price list's code-list cards. PrepareCodeCard checks the user's rights and
 * reopens or relocates the list. LockCardRecord takes the record lock and disables OK when the
 * card cannot save. CodeTaken walks the list for a duplicate code and returns to the row it
 * started on. The availability table maps choice-list positions to stored letter codes and back.
 */
#include "pricelist/PriceListUi.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <iterator>
#include <utility>

#include "core/CardProtocol.h"
#include "core/Locks.h"
#include "core/MainData.h"
#include "platform/data/Field.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/Rowset.h"
#include "platform/ui/Dialogs.h"
#include "widgets/VnDBGrids.h"

namespace {

const char* const kCodeTakenText = "Zkratka \"%1\" již v seznamu existuje, zadejte jinou.";

}  // namespace

bool PrepareCodeCard(TADOQuery& list, const QString& sql, TAccessLevel level, bool add) {
    // Adding is refused from ReadOnly upward, editing only from NoAccess upward. A read-only user
    // can still open an existing record, and LockCardRecord then disables its OK.
    if (level >= (add ? TAccessLevel::ReadOnly : TAccessLevel::NoAccess)) {
        TUser::ShowNoRightsMessage();
        return false;
    }
    if (!list.Active()) {
        list.SetSQL(sql);
        list.Open();
    }
    // A new record needs no current row, so only an edited one that has gone stops the card.
    if (RequeryAndLocate(list) != 0 && !add) {
        ShowWarning(QString::fromUtf8(kRecordVanishedText));
        return false;
    }
    return true;
}

bool LockCardRecord(TCardSession& card, TAccessLevel level, const QString& table, int id,
                    QPushButton* okButton) {
    bool readOnly = false;
    if (level == TAccessLevel::ReadOnly) {
        TUser::ShowReadOnlyMessage();
        readOnly = true;
    } else {
        // A lock that is taken can still leave the session read-only, so the OK state comes from
        // the card.
        if (!card.Lock(RecordLockPath(table, id))) return false;
        readOnly = card.ReadOnly();
    }
    okButton->setEnabled(!readOnly);
    return true;
}

bool CodeTaken(TADOQuery& list, int id, const QString& code) {
    bool taken = false;
    // Controls stay disabled during the walk so bound grids do not follow every row the loop
    // visits.
    list.DisableControls();
    const TBookmark mark = list.GetBookmark();
    // The row keyed id is skipped so an edited record never matches its own code. The loop stops
    // at the first match.
    for (list.First(); !list.Eof() && !taken; list.Next())
        taken = list.FieldByName("ID")->AsInteger() != id &&
                SameCode(list.FieldByName("Zkratka")->AsString(), code);
    // An empty list has no row to go back to: the first code of a firm is new by itself.
    if (list.BookmarkValid(mark)) list.GotoBookmark(mark);
    list.EnableControls();
    return taken;
}

bool RefuseTakenCode(TADOQuery& list, bool add, int id, const QString& code) {
    // An edited record that keeps its code is never refused for it.
    if (!add && code == list.FieldByName("Zkratka")->AsString()) return false;
    if (!CodeTaken(list, id, code)) return false;
    ShowInformation(QString::fromUtf8(kCodeTakenText).arg(code));
    return true;
}

namespace {

// Each entry pairs a display text with the stored code. Position 0 stores an empty code.
const std::pair<const char*, const char*> kAvailability[] = {
    {"<neuvedeno>", ""},   {"S - skladem", "S"},  {"O - na objednávku", "O"}, {"N - dočasně nedostupné", "N"},
    {"P - doprodej", "P"}, {"X - vyřazeno", "X"},
};
constexpr int kAvailabilityCount = static_cast<int>(std::size(kAvailability));

}  // namespace

QStringList AvailabilityTexts() {
    QStringList texts;
    for (const auto& [text, code] : kAvailability) texts << QString::fromUtf8(text);
    return texts;
}

QString AvailabilityCode(int position) {
    if (position < 0 || position >= kAvailabilityCount) return QString();
    return QString::fromLatin1(kAvailability[position].second);
}

int AvailabilityPosition(const QString& code) {
    if (code.isEmpty()) return 0;
    // The search starts at 1 because the empty code of position 0 is already handled. For example,
    // "s" gives 1 and "Z" gives 0.
    for (int i = 1; i < kAvailabilityCount; ++i)
        if (code.compare(QLatin1String(kAvailability[i].second), Qt::CaseInsensitive) == 0) return i;
    return 0;
}
