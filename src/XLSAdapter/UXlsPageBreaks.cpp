/*
 * Keeps a sheet's horizontal page breaks as a list sorted by row with at most one break per row,
 * loads them from a record of word triples, shifts or drops them as rows are inserted or deleted,
 * and writes them all back as one record. Insert is the single path that adds a break, so order
 * and uniqueness hold for loaded breaks and added ones alike.
 */
#include "XLSAdapter/UXlsPageBreaks.h"

#include <QIODevice>
#include <algorithm>

#include "XLSAdapter/XlsMessages.h"

namespace {

constexpr int kMaxRow = 65535;
// One record holds every break; more than this would not fit it.
constexpr int kMaxBreaks = 1026;

}  // namespace

void TPageBreakList::Insert(const TPageBreak& pb) {
    // Binary search for the first break not above the new row; a break already on that row is kept
    // and the new one is dropped.
    auto it = std::lower_bound(Breaks.begin(), Breaks.end(), pb.Row,
                               [](const TPageBreak& b, int row) { return b.Row < row; });
    if (it != Breaks.end() && it->Row == pb.Row) return;
    Breaks.insert(it, pb);
}

void TPageBreakList::LoadFromRecord(const TBaseRecord& record) {
    for (const auto& [row, firstCol, lastCol] : ReadWordTriples(record)) Insert({row, firstCol, lastCol});
}

void TPageBreakList::AddPageBreak(int row) {
    if (int(Breaks.size()) >= kMaxBreaks) XlsError(XlsMessages::ErrTooManyPageBreaks);
    Insert({quint16(row), 0, 255});
}

void TPageBreakList::DeleteRows(int row, int count) {
    std::erase_if(Breaks, [&](const TPageBreak& b) { return b.Row >= row && b.Row < row + count; });
    for (TPageBreak& b : Breaks)
        if (b.Row >= row + count) b.Row = quint16(b.Row - count);
}

void TPageBreakList::InsertRows(int row, int count) {
    // Checked first, so that a refusal leaves every break where it was.
    for (const TPageBreak& b : Breaks) {
        quint16 moved = b.Row;
        if (b.Row >= row) IncMax(moved, count, kMaxRow);
    }
    for (TPageBreak& b : Breaks)
        if (b.Row >= row) b.Row = quint16(b.Row + count);
}

void TPageBreakList::SaveToStream(QIODevice& stream) const {
    if (Breaks.empty()) return;
    // Header, count and six bytes per break: 1026 breaks give a body of 2 + 6156 = 6158 bytes.
    QByteArray rec(4 + 2 + 6 * int(Breaks.size()), '\0');
    SetWord(rec, 0, 0x001B);
    SetWord(rec, 2, quint16(rec.size() - 4));
    SetWord(rec, 4, quint16(Breaks.size()));
    for (size_t i = 0; i < Breaks.size(); ++i) {
        SetWord(rec, 6 + 6 * int(i), Breaks[i].Row);
        SetWord(rec, 8 + 6 * int(i), Breaks[i].FirstCol);
        SetWord(rec, 10 + 6 * int(i), Breaks[i].LastCol);
    }
    WriteBytes(stream, rec.constData(), rec.size());
}
