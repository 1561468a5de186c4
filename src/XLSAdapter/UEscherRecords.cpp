/*
 * Reads, copies, shifts and writes the drawing records that BIFF stores in MSODRAWING records. The
 * records form a tree in which containers own their children, and loading can resume: Load takes
 * what the current reader holds and returns, either to continue with the next BIFF record or to
 * wait until the shape's client data has been assigned. Two caches hold indexes that constructors
 * fill and destructors empty: one per drawing (patriarch, Dg, solver, shapes, anchors, client
 * data, option records with pictures) and one per drawing group (picture store, Dgg). CopyTo
 * builds a copy for a context and sets CopiedTo on each source record, so that rules can later be
 * copied to follow the copied shapes. Saving appends into a TEscherWriter as runs of bytes, and
 * WriteEscherRuns cuts those runs into BIFF records and puts each run's client data records after
 * it.
 */
#include "XLSAdapter/UEscherRecords.h"

#include <QIODevice>
#include <algorithm>
#include <cstring>
#include <functional>

#include "XLSAdapter/UXlsClientData.h"
#include "XLSAdapter/XlsMessages.h"

namespace {

// Written on every chunk of a run after the first, so a reader joins the chunks back into one
// record.
constexpr quint16 kContinueId = 0x003C;
// Anchor row words are clamped to this, so a shifted row can never wrap around in its 16-bit
// field.
constexpr int kMaxRow = 65535;
// A single atom larger than this cannot be held in memory as one byte array; no real drawing
// comes near it, so such a length can only be damage.
constexpr quint32 kMaxAtomSize = 0x7FFF0000u;

// A drawing has at most one record of some kinds (its Dg and solver, the group's store and Dgg):
// a second one is damage, and must not take the index over from the first.
template <typename T>
void Claim(T*& slot, T* record, const char* duplicated) {
    // The error is raised before the assignment, so the slot keeps the first record.
    if (slot) XlsError(duplicated);
    slot = record;
}

// Only the record that the slot names can clear it, so destroying any other record of the same
// kind leaves the index alone.
template <typename T>
void Release(T*& slot, const T* record) {
    if (slot == record) slot = nullptr;
}

// Removes the first occurrence only; an item that is not in the list is ignored.
template <typename T>
void Unregister(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
}

// Builds an escher::kHeaderSize header with the pre word at 0, the id at 2 and the 32-bit data
// length at 4.
QByteArray Header(quint16 pre, quint16 id, quint32 length) {
    QByteArray h(escher::kHeaderSize, '\0');
    SetWord(h, 0, pre);
    SetWord(h, 2, id);
    SetLongWord(h, 4, length);
    return h;
}

}  // namespace

// ---- reading and writing -----------------------------------------------------------------

void ReadEscherHeader(TEscherReader& reader, quint16& pre, quint16& id, quint32& length) {
    // A short header is invalid here; container Load checks Remaining first, so that a header
    // split across two records waits instead of failing.
    if (reader.Remaining() < escher::kHeaderSize) XlsError(XlsMessages::ErrExcelInvalid);
    pre = GetWord(reader.Data, reader.Pos);
    id = GetWord(reader.Data, reader.Pos + 2);
    length = GetLongWord(reader.Data, reader.Pos + 4);
    reader.Pos += escher::kHeaderSize;
}

// Records where each header starts in the current run, so WriteEscherRuns can avoid cutting a
// header in two; Runs must already hold a run.
void TEscherWriter::AppendHeader(quint16 pre, quint16 id, quint32 length) {
    Runs.back().Headers.push_back(int(Runs.back().Bytes.size()));
    Runs.back().Bytes += Header(pre, id, length);
}

// Attaches the client data to the run just closed and starts an empty run, so later bytes go after
// that client data.
void TEscherWriter::EndRun(TBaseClientData* clientData) {
    Runs.back().ClientData = clientData;
    Runs.push_back(Run{});
}

// Cuts each run into chunks of at most escher::kMaxBiffData bytes, each with a 4-byte BIFF header
// (id, size). A run's first chunk gets firstId and the others kContinueId. With a null stream
// nothing is written and only the size is counted. An empty run, such as the one EndRun leaves at
// the end, writes no record, but its client data is still written.
qint64 WriteEscherRuns(const TEscherWriter& writer, quint16 firstId, QIODevice* stream) {
    qint64 total = 0;
    for (const TEscherWriter::Run& run : writer.Runs) {
        const int length = int(run.Bytes.size());
        int pos = 0;
        bool first = true;
        while (pos < length) {
            int end = std::min(pos + escher::kMaxBiffData, length);
            // Example: if the chunk would end at 100 and a header starts at 96, lower_bound looks
            // for the first header at or after 100 - 8 + 1 = 93, finds 96, and the chunk ends at
            // 96.
            if (end < length) {
                // A record break inside a drawing record header would leave readers with half a
                // header at the end of one record: the break moves back to where the header starts.
                auto it =
                    std::lower_bound(run.Headers.begin(), run.Headers.end(), end - escher::kHeaderSize + 1);
                // The check `> pos` keeps the chunk from being empty: a header that starts exactly
                // at pos is not moved, because moving it would loop forever.
                if (it != run.Headers.end() && *it<end&& * it> pos) end = *it;
            }
            const int size = end - pos;
            if (stream) {
                QByteArray h(4, '\0');
                SetWord(h, 0, first ? firstId : kContinueId);
                // The size fits the word because no chunk is longer than kMaxBiffData.
                SetWord(h, 2, quint16(size));
                WriteBytes(*stream, h.constData(), 4);
                WriteBytes(*stream, run.Bytes.constData() + pos, size);
            }
            total += 4 + size;
            pos = end;
            first = false;
        }
        // The run's client data BIFF records come right after its bytes, and their size counts
        // toward the total even when nothing is written.
        if (run.ClientData) {
            if (stream) run.ClientData->SaveToStream(*stream);
            total += run.ClientData->TotalSize();
        }
    }
    return total;
}

// ---- the base record ---------------------------------------------------------------------

TEscherRecord::TEscherRecord(quint16 pre, quint16 id, quint32 length, TEscherRecord* parent,
                             TEscherDwgCache* dwgCache, TEscherDwgGroupCache* dwgGroupCache)
    : Parent(parent),
      DwgCache(dwgCache),
      DwgGroupCache(dwgGroupCache),
      Pre(pre),
      Id(id),
      TotalDataSize(length) {}

TEscherRecord::~TEscherRecord() = default;

// Only subclasses that override this can be copied; a copy that reaches the base is a logic error.
std::unique_ptr<TEscherRecord> TEscherRecord::CopyTo(const TEscherCopyContext&, TEscherRecord*) {
    XlsError(XlsMessages::ErrLogicalError);
}

// Having loaded more bytes than the header declared can only be a logic error.
bool TEscherRecord::IsLoaded() const {
    if (LoadedDataSize > TotalDataSize) XlsError(XlsMessages::ErrLogicalError);
    return LoadedDataSize == TotalDataSize;
}

void TEscherRecord::CheckFullyLoaded() const {
    if (!IsLoaded()) XlsError(XlsMessages::ErrEscherNotLoaded);
}

// Plain records never wait for client data, and handing them client data is a loading error.
bool TEscherRecord::WaitingClientData(quint16&) const { return false; }

void TEscherRecord::AssignClientData(std::unique_ptr<TBaseClientData>) {
    XlsError(XlsMessages::ErrLoadingEscher);
}

void TEscherRecord::ArrangeInsert(int, int, bool, const SheetInfo&) {}

TEscherRecord* TEscherRecord::FindRecord(quint16) { return nullptr; }

// Orders by id, then by pre, then by declared length. This is the sort key that subclasses refine.
int TEscherRecord::CompareRec(const TEscherRecord& other) const {
    if (Id != other.Id) return Id < other.Id ? -1 : 1;
    if (Pre != other.Pre) return Pre < other.Pre ? -1 : 1;
    if (TotalDataSize != other.TotalDataSize) return TotalDataSize < other.TotalDataSize ? -1 : 1;
    return 0;
}

// Climbs the parents up to the record whose parent is the patriarch. The result is null for the
// patriarch itself and for any record outside it, because that climb ends at a root with no
// parent.
TEscherRecord* TEscherRecord::TopLevelShape() {
    if (!DwgCache || !DwgCache->Patriarch) return nullptr;
    TEscherRecord* r = this;
    while (r->Parent && r->Parent != DwgCache->Patriarch) r = r->Parent;
    return r->Parent == DwgCache->Patriarch ? r : nullptr;
}

// ---- atoms -------------------------------------------------------------------------------

std::unique_ptr<TEscherDataRecord> TEscherDataRecord::CreateLike(const TEscherCopyContext& context,
                                                                 TEscherRecord* parent) const {
    // An empty record of the same kind, with the source header but the caches of the target
    // drawing; subclasses override this to keep their own type and state.
    return std::make_unique<TEscherDataRecord>(Pre, Id, TotalDataSize, parent, context.DwgCache,
                                               context.DwgGroupCache);
}

// Only a fully loaded record can be copied. CopiedTo maps this original to its copy for later
// passes such as rule copying.
std::unique_ptr<TEscherRecord> TEscherDataRecord::CopyTo(const TEscherCopyContext& context,
                                                         TEscherRecord* parent) {
    CheckFullyLoaded();
    std::unique_ptr<TEscherDataRecord> copy = CreateLike(context, parent);
    copy->Data = Data;
    copy->LoadedDataSize = LoadedDataSize;
    CopiedTo = copy.get();
    return copy;
}

// Takes whatever is still missing, as far as the current reader holds it. Example: with a declared
// length of 100 and 60 bytes left in the reader, it takes 60 and IsLoaded stays false; the next
// call, on the next record's reader, wants 40.
void TEscherDataRecord::Load(TEscherReader& reader) {
    if (TotalDataSize < MinDataSize() || TotalDataSize > kMaxAtomSize)
        XlsError(XlsMessages::ErrLoadingEscher);
    const qint64 wanted = qint64(TotalDataSize) - LoadedDataSize;
    const int n = int(std::min<qint64>(wanted, reader.Remaining()));
    // wanted goes negative only if more was loaded than declared.
    if (n < 0) XlsError(XlsMessages::ErrLoadingEscher);
    Data.append(reader.Data.constData() + reader.Pos, n);
    reader.Pos += n;
    LoadedDataSize += quint32(n);
}

void TEscherDataRecord::SaveToStream(TEscherWriter& writer) {
    CheckFullyLoaded();
    // The header length is taken from TotalDataSize, so the bytes must match it exactly or the
    // written length would be wrong.
    if (Data.size() != qint64(TotalDataSize)) XlsError(XlsMessages::ErrLogicalError);
    writer.AppendHeader(Pre, Id, TotalDataSize);
    writer.Append(Data);
}

// The bytes are compared only when the headers, lengths included, agree; memcmp's sign is clamped
// to -1, 0 or 1.
int TEscherDataRecord::CompareRec(const TEscherRecord& other) const {
    int c = TEscherRecord::CompareRec(other);
    if (c != 0) return c;
    const auto* o = dynamic_cast<const TEscherDataRecord*>(&other);
    // A record of another class compares equal once the headers agree.
    if (!o) return 0;
    return std::clamp(std::memcmp(Data.constData(), o->Data.constData(), size_t(Data.size())), -1, 1);
}

// ---- containers --------------------------------------------------------------------------

TEscherContainerRecord::~TEscherContainerRecord() {
    // Children unhook themselves from the indexes as they go; the last first keeps the vectors
    // of the indexes cheap to shrink.
    while (!FContainedRecords.empty()) FContainedRecords.pop_back();
}

// The length starts at 0 because CopyTo sets it after the children have been added.
std::unique_ptr<TEscherContainerRecord> TEscherContainerRecord::CreateLike(const TEscherCopyContext& context,
                                                                           TEscherRecord* parent) const {
    return std::make_unique<TEscherContainerRecord>(Pre, Id, 0, parent, context.DwgCache,
                                                    context.DwgGroupCache);
}

// Children are copied in order and added through Add, so ChildAdded sees each one.
std::unique_ptr<TEscherRecord> TEscherContainerRecord::CopyTo(const TEscherCopyContext& context,
                                                              TEscherRecord* parent) {
    CheckFullyLoaded();
    std::unique_ptr<TEscherContainerRecord> copy = CreateLike(context, parent);
    CopiedTo = copy.get();
    for (const auto& child : FContainedRecords) copy->Add(child->CopyTo(context, copy.get()));
    // Both sizes of the copy are still 0, so TotalSize sums the children. Example: copies of 20
    // and 30 bytes give 8 + 50, and the length becomes 50.
    copy->TotalDataSize = copy->LoadedDataSize = quint32(copy->TotalSize() - escher::kHeaderSize);
    return copy;
}

// Can be resumed: each call finishes the last child if it is incomplete, otherwise reads a new
// header. It returns when the bytes run out, when a child is still incomplete, or when a client
// data atom waits. LoadedDataSize counts only finished children, header included.
void TEscherContainerRecord::Load(TEscherReader& reader) {
    if (LoadedDataSize > TotalDataSize) XlsError(XlsMessages::ErrExcelInvalid);
    // Nothing more is read until the shape's client data has come in its own record.
    quint16 waiting;
    if (WaitingClientData(waiting)) return;
    while (LoadedDataSize < TotalDataSize) {
        TEscherRecord* last = FContainedRecords.empty() ? nullptr : FContainedRecords.back().get();
        if (!last || last->IsLoaded()) {
            // A header cut by the end of the record is read once the next record has come.
            if (reader.Remaining() < escher::kHeaderSize) return;
            quint16 pre, id;
            quint32 length;
            ReadEscherHeader(reader, pre, id, length);
            // A child must fit in what its container declared, or every size after it is wrong.
            if (qint64(LoadedDataSize) + escher::kHeaderSize + length > qint64(TotalDataSize))
                XlsError(XlsMessages::ErrExcelInvalid);
            // CreateEscherRecord picks the class from the header; Add sets the parent and lets the
            // container keep its pointers.
            Add(CreateEscherRecord(pre, id, length, this, DwgCache, DwgGroupCache));
            last = FContainedRecords.back().get();
        }
        if (!last->IsLoaded()) last->Load(reader);
        // A child that could not finish waits for the next record; so does its container.
        if (!last->IsLoaded()) return;
        LoadedDataSize += escher::kHeaderSize + last->TotalDataSize;
        // Runs only on a complete child, so hooks such as picture indexing or store sorting see
        // all of its bytes.
        last->AfterLoad();
        quint16 client;
        // A client data atom that has just finished stops loading; the caller must call
        // AssignClientData and then Load again.
        if (WaitingClientData(client)) return;
    }
}

// The length is recomputed from the children, so any change in their sizes reaches the header.
void TEscherContainerRecord::SaveToStream(TEscherWriter& writer) {
    CheckFullyLoaded();
    writer.AppendHeader(Pre, Id, quint32(TotalSize() - escher::kHeaderSize));
    for (const auto& child : FContainedRecords) child->SaveToStream(writer);
}

// Once loaded, the size is 8 for the header plus the sizes the children report now.
qint64 TEscherContainerRecord::TotalSize() const {
    // Until loaded, the header's own length is all there is to go by.
    if (LoadedDataSize < TotalDataSize) return escher::kHeaderSize + qint64(TotalDataSize);
    qint64 size = escher::kHeaderSize;
    for (const auto& child : FContainedRecords) size += child->TotalSize();
    return size;
}

// Loading goes in order, so only the last child can be waiting; the call recurses down to the
// atom.
bool TEscherContainerRecord::WaitingClientData(quint16& clientRecordId) const {
    return !FContainedRecords.empty() && FContainedRecords.back()->WaitingClientData(clientRecordId);
}

// Follows the same last-child chain as WaitingClientData, down to the atom that waits.
void TEscherContainerRecord::AssignClientData(std::unique_ptr<TBaseClientData> clientData) {
    if (FContainedRecords.empty()) XlsError(XlsMessages::ErrLoadingEscher);
    FContainedRecords.back()->AssignClientData(std::move(clientData));
}

void TEscherContainerRecord::ArrangeInsert(int row, int count, bool forceMove, const SheetInfo& info) {
    for (const auto& child : FContainedRecords) child->ArrangeInsert(row, count, forceMove, info);
}

void TEscherContainerRecord::ArrangeCopySheet(const SheetInfo& info) {
    for (const auto& child : FContainedRecords) child->ArrangeCopySheet(info);
}

// Clears stale copy links, so a later copy does not map to records from an earlier one.
void TEscherContainerRecord::ClearCopiedTo() {
    CopiedTo = nullptr;
    for (const auto& child : FContainedRecords) child->ClearCopiedTo();
}

// Searches depth-first in child order and returns the first match; the container's own id is not
// tested.
TEscherRecord* TEscherContainerRecord::FindRecord(quint16 id) {
    for (const auto& child : FContainedRecords) {
        if (child->Id == id) return child.get();
        if (TEscherRecord* r = child->FindRecord(id)) return r;
    }
    return nullptr;
}

// Sets the parent before ChildAdded runs, so subclasses can rely on it.
void TEscherContainerRecord::Add(std::unique_ptr<TEscherRecord> child) {
    TEscherRecord* c = child.get();
    c->Parent = this;
    FContainedRecords.push_back(std::move(child));
    ChildAdded(c);
}

// Removing the child destroys it. Returns false when the record is not a direct child.
bool TEscherContainerRecord::Remove(TEscherRecord* child) {
    for (auto it = FContainedRecords.begin(); it != FContainedRecords.end(); ++it) {
        if (it->get() != child) continue;
        // Taken out first: the child's destructor may reach back into this container (a rule
        // going with its shape), which must not see a half-erased list.
        std::unique_ptr<TEscherRecord> gone = std::move(*it);
        FContainedRecords.erase(it);
        return true;
    }
    return false;
}

// Each pointer names the last child of its kind that was added.
void TEscherSpContainerRecord::ChildAdded(TEscherRecord* child) {
    if (auto* sp = dynamic_cast<TEscherSPRecord*>(child)) SP = sp;
    if (auto* opt = dynamic_cast<TEscherOPTRecord*>(child)) Opt = opt;
    if (auto* anchor = dynamic_cast<TEscherClientAnchorRecord*>(child)) ClientAnchor = anchor;
}

TEscherSpgrContainerRecord::TEscherSpgrContainerRecord(quint16 pre, quint16 id, quint32 length,
                                                       TEscherRecord* parent, TEscherDwgCache* dwgCache,
                                                       TEscherDwgGroupCache* dwgGroupCache)
    : TEscherContainerRecord(pre, id, length, parent, dwgCache, dwgGroupCache) {
    // The first group container that a drawing creates becomes its patriarch; nested groups made
    // later do not replace it.
    if (DwgCache && !DwgCache->Patriarch) DwgCache->Patriarch = this;
}

TEscherSpgrContainerRecord::~TEscherSpgrContainerRecord() {
    // The children go before the patriarch mark: they find their top-level shape through it.
    while (!FContainedRecords.empty()) FContainedRecords.pop_back();
    if (DwgCache) Release(DwgCache->Patriarch, this);
}

// ---- solver and rules --------------------------------------------------------------------

TEscherSolverContainerRecord::TEscherSolverContainerRecord(quint16 pre, quint16 id, quint32 length,
                                                           TEscherRecord* parent, TEscherDwgCache* dwgCache,
                                                           TEscherDwgGroupCache* dwgGroupCache)
    : TEscherContainerRecord(pre, id, length, parent, dwgCache, dwgGroupCache) {
    // A second solver in one drawing is refused.
    if (DwgCache) Claim(DwgCache->Solver, this, XlsMessages::ErrSolverDuplicated);
}

TEscherSolverContainerRecord::~TEscherSolverContainerRecord() {
    while (!FContainedRecords.empty()) FContainedRecords.pop_back();
    if (DwgCache) Release(DwgCache->Solver, this);
}

// The copy keeps MaxRuleId, so ids of copied rules continue from the source numbering.
std::unique_ptr<TEscherContainerRecord> TEscherSolverContainerRecord::CreateLike(
    const TEscherCopyContext& context, TEscherRecord* parent) const {
    auto copy = std::make_unique<TEscherSolverContainerRecord>(Pre, Id, 0, parent, context.DwgCache,
                                                               context.DwgGroupCache);
    copy->MaxRuleId = MaxRuleId;
    return copy;
}

void TEscherSolverContainerRecord::DeleteRef(TEscherSPRecord* shape) {
    // Walks backwards because Remove erases an entry and shifts the later ones.
    for (int i = Count() - 1; i >= 0; --i) {
        auto* rule = dynamic_cast<TRuleRecord*>(FContainedRecords[size_t(i)].get());
        if (rule && rule->DeleteRef(shape)) Remove(rule);
    }
}

// After loading, turns the shape ids stored in each rule into pointers.
void TEscherSolverContainerRecord::FixPointers() {
    for (const auto& child : FContainedRecords)
        if (auto* rule = dynamic_cast<TRuleRecord*>(child.get())) rule->FixPointers();
}

void TEscherSolverContainerRecord::ArrangeCopyRows() {
    // Copies are added at the end and must not be copied again.
    std::vector<TRuleRecord*> rules;
    for (const auto& child : FContainedRecords)
        if (auto* rule = dynamic_cast<TRuleRecord*>(child.get())) rules.push_back(rule);
    for (TRuleRecord* rule : rules) rule->ArrangeCopyRows();
}

// A linear search over all shapes of the drawing; id 0 stands for no shape.
TEscherSPRecord* TRuleRecord::FindShape(quint32 id) const {
    if (!DwgCache || id == 0) return nullptr;
    for (TEscherSPRecord* sp : DwgCache->Shape)
        if (sp->ShapeId() == id) return sp;
    return nullptr;
}

// Writes the current shape ids back into the rule's fields, with 0 for a null pointer. If
// FixPointers never ran, the counts differ and the bytes stay as loaded.
void TRuleRecord::SaveToStream(TEscherWriter& writer) {
    std::vector<int> fields = ShapeFields();
    if (shapes_.size() == fields.size())
        for (size_t k = 0; k < fields.size(); ++k)
            SetLongWord(Data, fields[k], shapes_[k] ? shapes_[k]->ShapeId() : 0);
    TEscherDataRecord::SaveToStream(writer);
}

// The context has no row offset and no renumbering: the rule's bytes are copied as they stand.
void TRuleRecord::CopyRuleInto(TEscherSolverContainerRecord* solver) {
    TEscherCopyContext context{DwgCache, DwgGroupCache, 0, false};
    auto copy = CreateLike(context, solver);
    copy->Data = Data;
    copy->LoadedDataSize = LoadedDataSize;
    auto* rule = static_cast<TRuleRecord*>(copy.get());
    solver->MaxRuleId += 2;
    // Each new rule takes the next even id. Example: with MaxRuleId 6 the copy gets 8.
    SetLongWord(rule->Data, 0, solver->MaxRuleId);
    rule->shapes_.clear();
    for (TEscherSPRecord* sp : shapes_)
        rule->shapes_.push_back(sp && sp->CopiedTo ? static_cast<TEscherSPRecord*>(sp->CopiedTo) : nullptr);
    solver->Add(std::move(copy));
    // The solver's sizes are recomputed right away, so it saves with the new rule counted.
    solver->TotalDataSize = solver->LoadedDataSize = quint32(solver->TotalSize() - escher::kHeaderSize);
}

namespace {

// The fields must be non-empty, and the last one must fit in Data.
void FixRule(TRuleRecord& rule, const std::vector<int>& fields, std::vector<TEscherSPRecord*>& shapes,
             const std::function<TEscherSPRecord*(quint32)>& find) {
    if (rule.Data.size() < fields.back() + 4) XlsError(XlsMessages::ErrLoadingEscher);
    shapes.clear();
    for (int f : fields) shapes.push_back(find(GetLongWord(rule.Data, f)));
    // Raises MaxRuleId to the highest id loaded, so rules made later do not reuse an id.
    if (auto* solver = dynamic_cast<TEscherSolverContainerRecord*>(rule.Parent))
        solver->MaxRuleId = std::max(solver->MaxRuleId, rule.RuleId());
}

}  // namespace

// Clears every end that pointed at the shape. The rule is removed only if the owner end was one of
// them; otherwise it stays with a null end.
bool TEscherConnectorRuleRecord::DeleteRef(TEscherSPRecord* shape) {
    bool goes = false;
    for (size_t k = 0; k < shapes_.size(); ++k) {
        if (shapes_[k] != shape) continue;
        if (int(k) == OwnerField()) goes = true;
        shapes_[k] = nullptr;
    }
    return goes;
}

void TEscherConnectorRuleRecord::FixPointers() {
    FixRule(*this, ShapeFields(), shapes_, [this](quint32 id) { return FindShape(id); });
}

void TEscherConnectorRuleRecord::ArrangeCopyRows() {
    // The rule is copied only when its owner shape has been copied.
    TEscherSPRecord* owner = shapes_.size() > size_t(OwnerField()) ? shapes_[size_t(OwnerField())] : nullptr;
    if (owner && owner->CopiedTo) CopyRuleInto(static_cast<TEscherSolverContainerRecord*>(Parent));
}

// The rule depends on its single shape and goes with it, so its pointer is not cleared.
bool TEscherSingleShapeRuleRecord::DeleteRef(TEscherSPRecord* shape) {
    return !shapes_.empty() && shapes_[0] == shape;
}

void TEscherSingleShapeRuleRecord::FixPointers() {
    FixRule(*this, ShapeFields(), shapes_, [this](quint32 id) { return FindShape(id); });
}

void TEscherSingleShapeRuleRecord::ArrangeCopyRows() {
    if (!shapes_.empty() && shapes_[0] && shapes_[0]->CopiedTo)
        CopyRuleInto(static_cast<TEscherSolverContainerRecord*>(Parent));
}

// ---- picture store -----------------------------------------------------------------------

TEscherBStoreRecord::TEscherBStoreRecord(quint16 pre, quint16 id, quint32 length, TEscherRecord* parent,
                                         TEscherDwgCache* dwgCache, TEscherDwgGroupCache* dwgGroupCache)
    : TEscherContainerRecord(pre, id, length, parent, dwgCache, dwgGroupCache) {
    // A drawing group has only one picture store.
    if (DwgGroupCache) Claim(DwgGroupCache->BStore, this, XlsMessages::ErrBStoreDuplicated);
}

TEscherBStoreRecord::~TEscherBStoreRecord() {
    while (!FContainedRecords.empty()) FContainedRecords.pop_back();
    if (DwgGroupCache) Release(DwgGroupCache->BStore, this);
}

// Each child must be a picture entry of at least 36 bytes. loadOrder_ keeps the file order,
// because option records name pictures by their 1-based position in the file, and Sort then
// reorders the entries for Find.
void TEscherBStoreRecord::AfterLoad() {
    for (const auto& child : FContainedRecords) {
        auto* bse = dynamic_cast<TEscherBSERecord*>(child.get());
        if (!bse || bse->Data.size() < 36) XlsError(XlsMessages::ErrLoadingEscher);
        // The counts are rebuilt from the shapes that use each picture as the sheets load: a
        // count taken from the file could free a picture still in use, or keep one forever.
        bse->SetReferences(0);
        loadOrder_.push_back(bse);
    }
    Sort();
}

// Positions are 1-based: 0, or any value past the end, gives null. After an insert or remove the
// list is empty, so no position resolves.
TEscherBSERecord* TEscherBStoreRecord::LoadedEntry(quint32 position) const {
    if (position < 1 || position > loadOrder_.size()) return nullptr;
    return loadOrder_[position - 1];
}

TEscherBSERecord* TEscherBStoreRecord::Entry(int i) const {
    return static_cast<TEscherBSERecord*>(FContainedRecords[size_t(i)].get());
}

// A binary search that returns the leftmost equal entry, or the insertion point when none is
// equal. Example: comparisons of [-1, 0, 0, 1] give middle 1 (c = 0, so high = 0 and low = 1), and
// the loop ends with index 1, found.
bool TEscherBStoreRecord::Find(const TEscherBSERecord& bse, int& index) const {
    int low = 0, high = Count() - 1;
    bool found = false;
    while (low <= high) {
        int middle = (low + high) / 2;
        int c = Entry(middle)->CompareRec(bse);
        if (c < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
            if (c == 0) {
                found = true;
                low = middle;
            }
        }
    }
    index = low;
    return found;
}

// The index must come from Find, or the entries fall out of order. Positions are renumbered and
// lookups by load order end.
void TEscherBStoreRecord::InsertEntry(int index, std::unique_ptr<TEscherBSERecord> bse) {
    loadOrder_.clear();
    bse->Parent = this;
    FContainedRecords.insert(FContainedRecords.begin() + index, std::move(bse));
    Renumber();
}

void TEscherBStoreRecord::RemoveEntry(TEscherBSERecord* bse) {
    loadOrder_.clear();
    Remove(bse);
    Renumber();
}

// The sort is stable, so entries that compare equal keep their load order.
void TEscherBStoreRecord::Sort() {
    std::stable_sort(FContainedRecords.begin(), FContainedRecords.end(),
                     [](const auto& a, const auto& b) { return a->CompareRec(*b) < 0; });
    Renumber();
}

void TEscherBStoreRecord::Renumber() {
    // BStorePos is 1-based and is the value that option records save.
    for (int i = 0; i < Count(); ++i) Entry(i)->BStorePos = i + 1;
    // The container's instance is its number of entries.
    Pre = quint16((Count() << 4) | 0xF);
    TotalDataSize = LoadedDataSize = quint32(TotalSize() - escher::kHeaderSize);
}

void TEscherBStoreRecord::SaveToStream(TEscherWriter& writer) {
    // Renumbers first, so the instance and the length match the entries as they are now.
    Renumber();
    TEscherContainerRecord::SaveToStream(writer);
}

// The use count is kept in the entry's own bytes, at offset 24.
quint32 TEscherBSERecord::References() const { return GetLongWord(Data, 24); }

void TEscherBSERecord::SetReferences(quint32 count) { SetLongWord(Data, 24, count); }

// Clamps at 0 instead of wrapping below it.
void TEscherBSERecord::AddReference(int delta) {
    qint64 n = qint64(References()) + delta;
    SetReferences(quint32(std::max<qint64>(n, 0)));
}

// The other record must be a picture entry; AfterLoad checks this for loaded stores, and its
// 36-byte minimum covers bytes 2 to 18. Entries are ordered by length first.
int TEscherBSERecord::CompareRec(const TEscherRecord& other) const {
    const auto& o = static_cast<const TEscherBSERecord&>(other);
    if (TotalDataSize != o.TotalDataSize) return TotalDataSize < o.TotalDataSize ? -1 : 1;
    // The picture identifier and the tag's low byte decide between pictures of one size.
    for (int i = 2; i < 19; ++i) {
        quint8 a = quint8(Data[i]), b = quint8(o.Data[i]);
        if (a != b) return a < b ? -1 : 1;
    }
    return 0;
}

// ---- drawing and group records -----------------------------------------------------------

TEscherDgRecord::TEscherDgRecord(quint16 pre, quint16 id, quint32 length, TEscherRecord* parent,
                                 TEscherDwgCache* dwgCache, TEscherDwgGroupCache* dwgGroupCache)
    : TEscherDataRecord(pre, id, length, parent, dwgCache, dwgGroupCache) {
    // A second Dg record in one drawing is refused.
    if (DwgCache) Claim(DwgCache->Dg, this, XlsMessages::ErrDgDuplicated);
}

TEscherDgRecord::~TEscherDgRecord() {
    if (DwgCache) Release(DwgCache->Dg, this);
}

// Example: with a last id of 1025 and a count of 3, the shape gets 1026 and the count becomes 4.
quint32 TEscherDgRecord::IncMaxShapeId() {
    quint32 id = LastShapeId() + 1;
    SetLongWord(Data, 4, id);
    SetLongWord(Data, 0, ShapeCount() + 1);
    return id;
}

// The count never drops below zero.
void TEscherDgRecord::DecShapeCount() {
    if (ShapeCount() > 0) SetLongWord(Data, 0, ShapeCount() - 1);
}

TEscherDggRecord::TEscherDggRecord(quint16 pre, quint16 id, quint32 length, TEscherRecord* parent,
                                   TEscherDwgCache* dwgCache, TEscherDwgGroupCache* dwgGroupCache)
    : TEscherDataRecord(pre, id, length, parent, dwgCache, dwgGroupCache) {
    if (DwgGroupCache) Claim(DwgGroupCache->Dgg, this, XlsMessages::ErrDggDuplicated);
}

TEscherDggRecord::~TEscherDggRecord() {
    if (DwgGroupCache) Release(DwgGroupCache->Dgg, this);
}

// Adds one to the 32-bit word at offset 12.
void TEscherDggRecord::AddSavedDrawing() { SetLongWord(Data, 12, GetLongWord(Data, 12) + 1); }

// ---- shapes ------------------------------------------------------------------------------

TEscherSPRecord::TEscherSPRecord(quint16 pre, quint16 id, quint32 length, TEscherRecord* parent,
                                 TEscherDwgCache* dwgCache, TEscherDwgGroupCache* dwgGroupCache)
    : TEscherDataRecord(pre, id, length, parent, dwgCache, dwgGroupCache) {
    // Every shape enters the drawing's index that FindShape searches.
    if (DwgCache) DwgCache->Shape.push_back(this);
}

TEscherSPRecord::~TEscherSPRecord() {
    // While a whole drawing is being torn down, its indexes are not maintained.
    if (!DwgCache || DwgCache->Destroying) return;
    Unregister(DwgCache->Shape, this);
    if (DwgCache->Dg) DwgCache->Dg->DecShapeCount();
    // Rules that depend on this shape are dropped or lose this end.
    if (DwgCache->Solver) DwgCache->Solver->DeleteRef(this);
}

std::unique_ptr<TEscherRecord> TEscherSPRecord::CopyTo(const TEscherCopyContext& context,
                                                       TEscherRecord* parent) {
    // Without renumbering, the copy keeps the original shape id; with it, the target drawing's Dg
    // gives a new id, written at offset 0.
    auto copy = TEscherDataRecord::CopyTo(context, parent);
    auto* sp = static_cast<TEscherSPRecord*>(copy.get());
    if (context.Renumber && context.DwgCache && context.DwgCache->Dg)
        SetLongWord(sp->Data, 0, context.DwgCache->Dg->IncMaxShapeId());
    return copy;
}

TEscherOPTRecord::~TEscherOPTRecord() {
    if (!DwgCache || DwgCache->Destroying) return;
    Unregister(DwgCache->Blip, this);
    // A picture that is no longer shown loses a user; the entry itself stays, since shapes of
    // other drawings may point at its position.
    for (TEscherBSERecord* bse : Blips) bse->AddReference(-1);
}

void TEscherOPTRecord::JoinPictureIndex() {
    // Only option records that name pictures enter the picture index.
    if (DwgCache && !Blips.empty()) DwgCache->Blip.push_back(this);
}

void TEscherOPTRecord::AfterLoad() {
    // The drawing group's default properties name no pictures of a sheet.
    if (!DwgCache) return;
    constexpr int kEntrySize = 6;
    constexpr quint16 kBlipFlag = 0x4000, kComplexFlag = 0x8000, kShapeName = 0x380;
    // The table holds Instance() entries of 6 bytes (a property word, then a 32-bit value). The
    // data of complex properties follows the table, in table order.
    const int count = Instance();
    if (qint64(count) * kEntrySize > Data.size()) XlsError(XlsMessages::ErrLoadingEscher);
    qint64 complex = qint64(count) * kEntrySize;
    TEscherBStoreRecord* store = DwgGroupCache ? DwgGroupCache->BStore : nullptr;
    for (int i = 0; i < count; ++i) {
        const int p = i * kEntrySize;
        const quint16 property = GetWord(Data, p);
        const quint32 value = GetLongWord(Data, p + 2);
        // A simple picture property holds the 1-based position of a store entry in file order.
        if (!(property & kComplexFlag) && (property & kBlipFlag)) {
            // A position that names no entry is left as it stands: it is no picture of ours.
            if (TEscherBSERecord* bse = store ? store->LoadedEntry(value) : nullptr) {
                Blips.push_back(bse);
                BlipPositions.push_back(p + 2);
                bse->AddReference(1);
            }
        }
        // A complex name property holds its byte length as its value; the name is UTF-16 with one
        // terminating character. Example: a value of 10 gives 4 characters.
        if ((property & 0x3FFF) == kShapeName && (property & kComplexFlag) && value >= 2 &&
            complex + value <= Data.size()) {
            const int chars = int(value / 2 - 1);
            QString name(chars, Qt::Uninitialized);
            for (int c = 0; c < chars; ++c) name[c] = QChar(GetWord(Data, int(complex) + 2 * c));
            ShapeName = name;
        }
        // Each complex property moves the start of the next one's data along by its length.
        if (property & kComplexFlag) complex += value;
    }
    JoinPictureIndex();
}

std::unique_ptr<TEscherRecord> TEscherOPTRecord::CopyTo(const TEscherCopyContext& context,
                                                        TEscherRecord* parent) {
    auto copy = TEscherDataRecord::CopyTo(context, parent);
    auto* opt = static_cast<TEscherOPTRecord*>(copy.get());
    opt->Blips = Blips;
    opt->BlipPositions = BlipPositions;
    opt->ShapeName = ShapeName;
    // The copy shows the same pictures, so each of them gains a user.
    for (TEscherBSERecord* bse : opt->Blips) bse->AddReference(1);
    opt->JoinPictureIndex();
    return copy;
}

void TEscherOPTRecord::SaveToStream(TEscherWriter& writer) {
    if (Blips.size() != BlipPositions.size()) XlsError(XlsMessages::ErrLogicalError);
    // Writes the current store positions, since sorting, inserting or removing can have moved the
    // entries since loading.
    for (size_t k = 0; k < Blips.size(); ++k)
        SetLongWord(Data, BlipPositions[k], quint32(Blips[k]->BStorePos));
    TEscherDataRecord::SaveToStream(writer);
}

void TEscherOPTRecord::ReplaceBlip(TEscherBSERecord* bse) {
    // Only a shape with exactly one picture can have it swapped.
    if (Blips.size() != 1) XlsError(XlsMessages::ErrProcessingEscher);
    Blips[0] = bse;
}

TEscherClientAnchorRecord::TEscherClientAnchorRecord(quint16 pre, quint16 id, quint32 length,
                                                     TEscherRecord* parent, TEscherDwgCache* dwgCache,
                                                     TEscherDwgGroupCache* dwgGroupCache)
    : TEscherDataRecord(pre, id, length, parent, dwgCache, dwgGroupCache) {
    // Every anchor enters the drawing's anchor index.
    if (DwgCache) DwgCache->Anchor.push_back(this);
}

TEscherClientAnchorRecord::~TEscherClientAnchorRecord() {
    if (DwgCache && !DwgCache->Destroying) Unregister(DwgCache->Anchor, this);
}

// The first row is kept at word 6 and the last row at word 14, each clamped to 0 through kMaxRow.
void TEscherClientAnchorRecord::SetRows(int row1, int row2) {
    SetWord(Data, 6, quint16(std::clamp(row1, 0, kMaxRow)));
    SetWord(Data, 14, quint16(std::clamp(row2, 0, kMaxRow)));
}

std::unique_ptr<TEscherRecord> TEscherClientAnchorRecord::CopyTo(const TEscherCopyContext& context,
                                                                 TEscherRecord* parent) {
    auto copy = TEscherDataRecord::CopyTo(context, parent);
    auto* anchor = static_cast<TEscherClientAnchorRecord*>(copy.get());
    // The copy moves down by the context's row offset.
    if (context.RowOffset != 0) anchor->SetRows(Row1() + context.RowOffset, Row2() + context.RowOffset);
    return copy;
}

void TEscherClientAnchorRecord::ArrangeInsert(int row, int count, bool forceMove, const SheetInfo& info) {
    // Acts only when rows are inserted on this anchor's own sheet.
    if (info.InsSheet < 0 || info.InsSheet != info.FormulaSheet) return;
    TMoveMode mode = forceMove ? TMoveMode::MoveDontSize : MoveMode();
    // When a negative count moves the row above the insert row, the word at dyAt is zeroed; the
    // row is clamped to at least minimum.
    auto shift = [&](int at, int dyAt, int minimum) {
        int moved = GetWord(Data, at) + count;
        if (moved < row) SetWord(Data, dyAt, 0);
        int kept = std::clamp(moved, minimum, kMaxRow);
        SetWord(Data, at, quint16(kept));
        return kept;
    };
    // Example: inserting 3 rows at row 10 moves rows 12 to 15 to 15 to 18; a corner above row 10
    // stays, so the shape grows. With count -5, row 12 becomes 7, its dyAt word is zeroed, and the
    // row is clamped to 10.
    if (mode == TMoveMode::MoveAndSize) {
        if (Row1() >= row) shift(6, 8, row);
        if (Row2() >= row) shift(14, 16, row);
    } else if (mode == TMoveMode::MoveDontSize) {
        if (Row1() < row) return;
        int newRow1 = shift(6, 8, row);
        // The shape keeps its height, and the last row is never above the first.
        SetWord(Data, 14, quint16(std::clamp(Row2() + count, newRow1, kMaxRow)));
    }
}

// ---- client data -------------------------------------------------------------------------

TEscherClientDataRecord::TEscherClientDataRecord(quint16 pre, quint16 id, quint32 length,
                                                 TEscherRecord* parent, TEscherDwgCache* dwgCache,
                                                 TEscherDwgGroupCache* dwgGroupCache)
    : TEscherDataRecord(pre, id, length, parent, dwgCache, dwgGroupCache) {
    // Every client data atom enters the drawing's object index.
    if (DwgCache) DwgCache->Obj.push_back(this);
}

TEscherClientDataRecord::~TEscherClientDataRecord() {
    if (DwgCache && !DwgCache->Destroying) Unregister(DwgCache->Obj, this);
}

// The BIFF record that the loader waits for after this atom; text boxes wait for a different one.
quint16 TEscherClientDataRecord::ClientRecordId() const { return 0x005D; }

quint16 TEscherClientTextBoxRecord::ClientRecordId() const { return 0x01B6; }

bool TEscherClientDataRecord::WaitingClientData(quint16& clientRecordId) const {
    // The atom waits only once its own bytes are complete and until client data has been assigned.
    if (LoadedDataSize != TotalDataSize || ClientData) return false;
    clientRecordId = ClientRecordId();
    return true;
}

void TEscherClientDataRecord::AssignClientData(std::unique_ptr<TBaseClientData> clientData) {
    ClientData = std::move(clientData);
    // MaxObjId tracks the highest object id, so copies made later can get new ones.
    if (DwgCache && ClientData)
        DwgCache->MaxObjId = quint16(std::max(int(DwgCache->MaxObjId), ClientData->GetObjId()));
}

std::unique_ptr<TEscherRecord> TEscherClientDataRecord::CopyTo(const TEscherCopyContext& context,
                                                               TEscherRecord* parent) {
    // Refused before anything is made, so a failed copy leaves no half-built shape behind.
    std::unique_ptr<TBaseClientData> data = ClientData ? ClientData->CopyTo() : nullptr;
    auto copy = TEscherDataRecord::CopyTo(context, parent);
    auto* client = static_cast<TEscherClientDataRecord*>(copy.get());
    client->ClientData = std::move(data);
    // With renumbering, the copy gets a new object id and its rows shift by the offset; without
    // it, only MaxObjId is raised.
    if (client->ClientData && context.DwgCache) {
        if (context.Renumber) {
            client->ClientData->NewObjId(context.DwgCache->MaxObjId);
            client->ClientData->ArrangeCopyRows(context.RowOffset);
        } else {
            context.DwgCache->MaxObjId =
                quint16(std::max(int(context.DwgCache->MaxObjId), client->ClientData->GetObjId()));
        }
    }
    return copy;
}

void TEscherClientDataRecord::SaveToStream(TEscherWriter& writer) {
    TEscherDataRecord::SaveToStream(writer);
    // The shape's own BIFF records follow its client data atom; the drawing goes on in a new
    // MSODRAWING record after them.
    if (ClientData) writer.EndRun(ClientData.get());
}

void TEscherClientDataRecord::ArrangeInsert(int row, int count, bool, const SheetInfo& info) {
    if (ClientData) ClientData->ArrangeInsert(row, count, info);
}

void TEscherClientDataRecord::ArrangeCopySheet(const SheetInfo& info) {
    if (ClientData) ClientData->ArrangeCopySheet(info);
}

// ---- the record factory ------------------------------------------------------------------

std::unique_ptr<TEscherRecord> CreateEscherRecord(quint16 pre, quint16 id, quint32 length,
                                                  TEscherRecord* parent, TEscherDwgCache* dwgCache,
                                                  TEscherDwgGroupCache* dwgGroupCache) {
    // A low nibble of 0xF in pre marks a container. Containers of unknown kinds still read their
    // children through the generic class.
    if ((pre & 0xF) == 0xF) {
        switch (id) {
            case escher::BStoreContainer:
                return std::make_unique<TEscherBStoreRecord>(pre, id, length, parent, dwgCache,
                                                             dwgGroupCache);
            case escher::SpgrContainer:
                return std::make_unique<TEscherSpgrContainerRecord>(pre, id, length, parent, dwgCache,
                                                                    dwgGroupCache);
            case escher::SpContainer:
                return std::make_unique<TEscherSpContainerRecord>(pre, id, length, parent, dwgCache,
                                                                  dwgGroupCache);
            case escher::SolverContainer:
                return std::make_unique<TEscherSolverContainerRecord>(pre, id, length, parent, dwgCache,
                                                                      dwgGroupCache);
            default:
                return std::make_unique<TEscherContainerRecord>(pre, id, length, parent, dwgCache,
                                                                dwgGroupCache);
        }
    }
    switch (id) {
        case escher::Dgg:
            return std::make_unique<TEscherDggRecord>(pre, id, length, parent, dwgCache, dwgGroupCache);
        case escher::BSE:
            return std::make_unique<TEscherBSERecord>(pre, id, length, parent, dwgCache, dwgGroupCache);
        case escher::Dg:
            return std::make_unique<TEscherDgRecord>(pre, id, length, parent, dwgCache, dwgGroupCache);
        case escher::Sp:
            return std::make_unique<TEscherSPRecord>(pre, id, length, parent, dwgCache, dwgGroupCache);
        case escher::OPT:
            return std::make_unique<TEscherOPTRecord>(pre, id, length, parent, dwgCache, dwgGroupCache);
        case escher::ClientTextbox:
            return std::make_unique<TEscherClientTextBoxRecord>(pre, id, length, parent, dwgCache,
                                                                dwgGroupCache);
        case escher::ClientAnchor:
            return std::make_unique<TEscherClientAnchorRecord>(pre, id, length, parent, dwgCache,
                                                               dwgGroupCache);
        case escher::ClientData:
            return std::make_unique<TEscherClientDataRecord>(pre, id, length, parent, dwgCache,
                                                             dwgGroupCache);
        case escher::ConnectorRule:
            return std::make_unique<TEscherConnectorRuleRecord>(pre, id, length, parent, dwgCache,
                                                                dwgGroupCache);
        case escher::AlignRule:
            // Align rules are refused with a not-implemented error.
            XlsError(XlsMessages::ErrNotImplemented, QStringLiteral("Align Rule"));
        case escher::ArcRule:
        case escher::CalloutRule:
            return std::make_unique<TEscherSingleShapeRuleRecord>(pre, id, length, parent, dwgCache,
                                                                  dwgGroupCache);
        default:
            // Atoms of any other id are kept as raw bytes and written back unchanged.
            return std::make_unique<TEscherDataRecord>(pre, id, length, parent, dwgCache, dwgGroupCache);
    }
}
