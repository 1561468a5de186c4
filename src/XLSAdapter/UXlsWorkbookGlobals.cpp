/*
 * Loads, holds and writes the workbook-globals section, the records that come before the first
 * sheet. LoadFromStream sorts each record into a typed list: sheets, names, XFs, fonts, formats,
 * references, drawing group and string table. Where the first XF, FONT and FORMAT record stood, it
 * leaves a TSubListRecord in HeadRecords that stands for that list at that place. SaveToStream
 * writes the head records first, then the other lists in a fixed order. Window1 and Palette point
 * at records owned by HeadRecords, and Clear resets them together with the lists.
 */
#include "XLSAdapter/UXlsWorkbookGlobals.h"

#include <QIODevice>

#include "XLSAdapter/XlsMessages.h"

TWorkbookGlobals::TWorkbookGlobals() = default;

void TWorkbookGlobals::Clear() {
    TBaseSection::Clear();
    SST = TSST();
    References.Clear();
    BoundSheets.Clear();
    SheetNames.Clear();
    HeadRecords.Clear();
    Names.Clear();
    DrawingGroup.Clear();
    Window1 = nullptr;
    XFs.Clear();
    Fonts.Clear();
    Formats.Clear();
    Palette = nullptr;
    PaletteInsertPos = 0;
}

qint64 TWorkbookGlobals::TotalSize() {
    // The sub-lists stand in HeadRecords with no size of their own; they are counted here.
    return TBaseSection::TotalSize() + HeadRecords.TotalSize() + XFs.TotalSize() + Fonts.TotalSize() +
           Formats.TotalSize() + BoundSheets.TotalSize() + References.TotalSize() + Names.TotalSize() +
           DrawingGroup.TotalSize() + SST.TotalSize();
}

void TWorkbookGlobals::LoadFromStream(QIODevice& stream, std::unique_ptr<TBaseRecord> bof) {
    BOF = std::move(bof);
    bool haveXF = false, haveFont = false, haveFormat = false;
    for (;;) {
        std::unique_ptr<TBaseRecord> r = ReadSectionRecord(stream);
        quint16 id = r->Id;
        if (id == xlr::XF && !haveXF) {
            HeadRecords.Add(std::make_unique<TSubListRecord>(&XFs));
            haveXF = true;
        } else if (id == xlr::FONT && !haveFont) {
            HeadRecords.Add(std::make_unique<TSubListRecord>(&Fonts));
            haveFont = true;
        } else if (id == xlr::FORMAT && !haveFormat) {
            HeadRecords.Add(std::make_unique<TSubListRecord>(&Formats));
            haveFormat = true;
        }
        // The pointer is taken before r is moved. The PALETTE record falls through to
        // HeadRecords.Add below, so the pointer stays valid because HeadRecords owns the record.
        if (id == xlr::PALETTE) Palette = static_cast<TPaletteRecord*>(r.get());
        // For the first XF this count already includes the sub-list just added, so the position
        // lies after it. A STYLE record is not added until further down, so the position lies
        // before that STYLE. Each later XF or STYLE moves the position again.
        if (id == xlr::XF || id == xlr::STYLE) PaletteInsertPos = HeadRecords.Count();

        switch (id) {
            case xlr::BOF:
                // A BOF inside the globals would start a nested section, and this loader rejects
                // it as an invalid workbook.
                XlsError(XlsMessages::ErrExcelInvalid);
            case xlr::BOUNDSHEET:
                // The name is read here because r is moved away on the next line.
                SheetNames.Add(static_cast<TBoundSheetRecord&>(*r).SheetName());
                BoundSheets.Add(std::move(r));
                continue;
            case xlr::NAME:
                Names.Add(std::move(r));
                continue;
            case xlr::XF:
                XFs.Add(std::move(r));
                continue;
            case xlr::FONT:
                Fonts.Add(std::move(r));
                continue;
            case xlr::FORMAT:
                Formats.Add(std::move(r));
                continue;
            case xlr::EOF_:
                EOF_ = std::move(r);
                return;
            case xlr::SST:
                // The string table takes ownership of the record, so it is released from r and
                // re-wrapped as its own type.
                SST.LoadFromRecord(std::unique_ptr<TSSTRecord>(static_cast<TSSTRecord*>(r.release())));
                continue;
            case xlr::SUPBOOK:
                References.AddSupBook(std::move(r));
                continue;
            case xlr::EXTERNSHEET:
                // r is not moved here and is destroyed at the end of the iteration. Only what
                // AddExternSheet takes from it is kept.
                References.AddExternSheet(*r);
                continue;
            case xlr::MSODRAWINGGROUP:
                DrawingGroup.LoadFromStream(stream, std::move(r));
                continue;
            default:
                break;
        }
        // Ignored records are dropped and are never written back.
        if (dynamic_cast<TIgnoreRecord*>(r.get())) continue;
        if (id == xlr::WINDOW1) Window1 = static_cast<TWindow1Record*>(r.get());
        HeadRecords.Add(std::move(r));
    }
}

void TWorkbookGlobals::SaveToStream(QIODevice& stream) {
    // The check comes first because BOF and EOF_ are dereferenced below.
    CheckLoaded();
    BOF->SaveToStream(stream);
    HeadRecords.SaveToStream(stream);
    BoundSheets.SaveToStream(stream);
    References.SaveToStream(stream);
    Names.SaveToStream(stream);
    DrawingGroup.SaveToStream(stream);
    SST.SaveToStream(stream, StreamOffset);
    EOF_->SaveToStream(stream);
}

void TWorkbookGlobals::SetSheetName(int n, const QString& name) {
    // Renaming changes the record's size, so only the difference is passed on to the list's cached
    // total. For example, an 8-bit name going from 5 to 8 characters adds 3.
    qint64 before = BoundSheet(n)->TotalSize();
    BoundSheet(n)->SetSheetName(name);
    BoundSheets.AdjustTotalSize(BoundSheet(n)->TotalSize() - before);
}

void TWorkbookGlobals::InsertSheets(int copyFrom, int beforeSheet, int count) {
    // Every new sheet gets the options of copyFrom and a unique name built on "Sheet". Each one is
    // inserted at the same index, so later copies land before earlier ones.
    quint16 options = SheetOptions(copyFrom);
    for (int k = 0; k < count; ++k)
        BoundSheets.Insert(beforeSheet, std::make_unique<TBoundSheetRecord>(
                                            options, SheetNames.AddUniqueName(QStringLiteral("Sheet"))));
}

void TWorkbookGlobals::SetActiveSheet(int n) {
    // A workbook without a WINDOW1 record ignores the request.
    if (Window1) Window1->SetActiveSheet(quint16(n));
}

TColor TWorkbookGlobals::PaletteColor(int index) const {
    return Palette ? Palette->GetColor(index) : DefaultColor(index);
}

void TWorkbookGlobals::SetPaletteColor(int index, TColor color) {
    if (!Palette) {
        auto palette = std::make_unique<TPaletteRecord>();
        Palette = palette.get();
        // The insert position is clamped because records may have gone since loading. For example,
        // with PaletteInsertPos 40 and 30 head records, the new palette goes at 30, the end.
        HeadRecords.Insert(std::min(PaletteInsertPos, HeadRecords.Count()), std::move(palette));
    }
    qint64 before = Palette->TotalSize();
    Palette->SetColor(index, color);
    // Only the size change from SetColor is adjusted here.
    HeadRecords.AdjustTotalSize(Palette->TotalSize() - before);
}
