/*
 * Keeps a data set's records in memory and adds named or field-list indexes, key searches over the
 * current order and a master/detail link. IndexOrder turns the index settings into sort keys, and
 * ApplyIndex passes them to SetOrder while the table is open; FindKey and FindNearest
 * binary-search the view in that order. A TMasterLink forwards the master's opening, changes and
 * scrolling to MasterChanged. MasterChanged recomputes the detail range from the master's current
 * field values and rebuilds the view only when that range differs from the last one.
 * LoadFromDataSet copies another data set's rows straight into storage, and can copy its structure
 * first.
 */
#include "platform/data/MemTable.h"

#include <algorithm>

#include "platform/data/DataText.h"

// Changes to the master's state, contents or position recompute the detail range; an edit of a
// single field of the master's record is ignored.
class TMemTable::TMasterLink : public TDataLink {
public:
    explicit TMasterLink(TMemTable* owner) : owner_(owner) {}

protected:
    void ActiveChanged() override { owner_->MasterChanged(); }
    void DataSetChanged() override { owner_->MasterChanged(); }
    void DataSetScrolled(int) override { owner_->MasterChanged(); }
    void RecordChanged(TField*) override {}

private:
    TMemTable* owner_;
};

namespace {

// The definitions in the form the data set builds its fields from.
std::vector<TFieldDef> CopyOfDefs(const TFieldDefs& fieldDefs) {
    std::vector<TFieldDef> defs;
    defs.reserve(static_cast<size_t>(fieldDefs.Count()));
    for (int i = 0; i < fieldDefs.Count(); ++i) defs.push_back(fieldDefs[i]);
    return defs;
}

}  // namespace

TMemTable::TMemTable() : masterLink_(std::make_unique<TMasterLink>(this)) {}

// Detaches the link from the master source before the table and its link are destroyed.
TMemTable::~TMemTable() { masterLink_->SetDataSource(nullptr); }

void TMemTable::InternalOpen() {
    // Fields are built from the definitions only when none exist yet, so fields set up before
    // opening are kept. The detail field names are then resolved to indexes, which the range check
    // reads by position.
    if (FieldCount() == 0) SetFields(CopyOfDefs(fieldDefs_));
    detailIndexes_.clear();
    for (const QString& name : SplitFieldNames(detailFields_))
        detailIndexes_.push_back(FieldByName(name)->Index());
    // The stored range is reset so the ComputeRange call after opening starts from a clean state,
    // not from one left by an earlier open.
    rangeReady_ = masterEmpty_ = false;
    rangeValues_.clear();
}

void TMemTable::AfterInternalOpen() { ComputeRange(); }

void TMemTable::CreateTable() {
    Close();
    // The definitions are copied before the fields and records are cleared, and the table is
    // reopened with fields built from that copy.
    const std::vector<TFieldDef> defs = CopyOfDefs(fieldDefs_);
    ClearFieldsAndRecords();
    SetFields(defs);
    Open();
}

void TMemTable::EmptyTable() {
    if (!Active()) return;
    // Does nothing on a closed table. Any pending insert or edit is cancelled before the records
    // go, and the change event tells attached controls that the whole set changed.
    Cancel();
    ClearRecords();
    RebuildView();
    DataEvent(deDataSetChange, 0);
}

void TMemTable::LoadFromDataSet(TDataSet* source, bool copyStructure) {
    // With copyStructure the definitions are rebuilt from the source's fields (name, type, size,
    // required) and the table is recreated. Display properties are then copied field by field,
    // which relies on the new fields standing in the source's order.
    if (copyStructure) {
        Close();
        fieldDefs_.Clear();
        for (int i = 0; i < source->FieldCount(); ++i) {
            const TField* f = source->Fields()[i];
            fieldDefs_.Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
        }
        CreateTable();
        for (int i = 0; i < source->FieldCount(); ++i) {
            const TField* from = source->Fields()[i];
            TField* to = Fields()[i];
            to->SetDisplayLabel(from->DisplayLabel());
            to->SetDisplayWidth(from->DisplayWidth());
            to->SetDisplayFormat(from->DisplayFormat());
            to->SetVisible(from->Visible());
            to->SetAlignment(from->Alignment());
        }
    } else if (!Active()) {
        Open();
    }
    CheckBrowseMode();
    std::vector<int> map;  // this table's field -> source field
    // Each field of this table is matched by name to a source field; -1 marks a field the source
    // lacks, which stays unset in every copied row. For a table (A,B,C) and a source (C,A) the map
    // is {1,-1,0}.
    for (int i = 0; i < FieldCount(); ++i) {
        const TField* f = source->FindField(Fields()[i]->FieldName());
        map.push_back(f ? f->Index() : -1);
    }
    // An inactive source supplies no rows; the table is left open with whatever rows it had.
    if (!source->Active()) return;
    source->DisableControls();
    DisableControls();
    // The source's position is saved so it can be put back after its view is walked: by bookmark
    // while that is still valid, otherwise by record number.
    const TBookmark mark = source->GetBookmark();
    const int recNo = source->RecNo();
    try {
        // Straight into storage: posting row by row would re-place every record.
        for (uint32_t srcRow : source->View()) {
            const uint32_t row = AppendRecordValues();
            for (int i = 0; i < FieldCount(); ++i)
                if (map[static_cast<size_t>(i)] >= 0)
                    Cell(row, i) = TField::Normalize(Fields()[i]->DataType(),
                                                     source->RecordValue(srcRow, map[static_cast<size_t>(i)]),
                                                     Fields()[i]->FieldName());
        }
    } catch (...) {
        // Rows appended before the failure stay in storage. The view is rebuilt so it holds them,
        // and both data sets get their controls back before the error is rethrown.
        RebuildView();
        EnableControls();
        source->EnableControls();
        throw;
    }
    RebuildView();
    First();
    if (source->BookmarkValid(mark))
        source->GotoBookmark(mark);
    else if (recNo > 0)
        source->SetRecNo(recNo);
    EnableControls();
    source->EnableControls();
}

// --- indexes

void TMemTable::AddIndex(const QString& name, const QString& fields, TMemIndexOptions options) {
    // An existing index of the same name, in any letter case, is replaced, so names stay unique;
    // the display name starts as the name.
    DeleteIndex(name);
    indexDefs_.push_back(TMemIndexDef{name, fields, name, options});
}

void TMemTable::DeleteIndex(const QString& name) {
    std::erase_if(indexDefs_,
                  [&](const TMemIndexDef& d) { return d.Name.compare(name, Qt::CaseInsensitive) == 0; });
}

void TMemTable::SetIndexName(const QString& name) {
    // An empty name clears the named index. A non-empty name must match a defined index without
    // regard to case; otherwise nothing changes and an error is thrown.
    if (!name.isEmpty() && std::none_of(indexDefs_.begin(), indexDefs_.end(), [&](const TMemIndexDef& d) {
            return d.Name.compare(name, Qt::CaseInsensitive) == 0;
        }))
        throw EDataSetError(QStringLiteral("Index '%1' nebyl nalezen.").arg(name));
    indexName_ = name;
    // A named index and a field list exclude each other: setting one clears the other.
    indexFieldNames_.clear();
    ApplyIndex();
}

void TMemTable::SetIndexFieldNames(const QString& fields) {
    indexFieldNames_ = fields;
    indexName_.clear();
    ApplyIndex();
}

void TMemTable::SetIndexesActive(bool active) {
    // When switched off, IndexOrder yields no keys and the table gets an empty order, while the
    // index settings are kept for later.
    indexesActive_ = active;
    ApplyIndex();
}

std::vector<TSortKey> TMemTable::OpenOrder() {
    // With no index chosen the base data set's order is used; otherwise the index's keys are.
    if (indexName_.isEmpty() && indexFieldNames_.isEmpty()) return TDataSet::OpenOrder();
    return IndexOrder();
}

void TMemTable::ApplyIndex() {
    // On a closed table the settings are only stored, and OpenOrder returns them.
    if (!Active()) return;
    CheckBrowseMode();
    SetOrder(IndexOrder());
}

std::vector<TSortKey> TMemTable::IndexOrder() const {
    std::vector<TSortKey> keys;
    if (indexesActive_) {
        if (!indexName_.isEmpty()) {
            for (const TMemIndexDef& d : indexDefs_) {
                if (d.Name.compare(indexName_, Qt::CaseInsensitive) != 0) continue;
                keys = ParseOrder(d.Fields);
                // A named index's options apply to all its fields at once, so ixDescending makes
                // every key descending. Should several definitions match, the last one wins.
                for (TSortKey& k : keys) k.Descending = (d.Options & ixDescending) != 0;
            }
        } else {
            keys = ParseOrder(indexFieldNames_);
        }
    }
    return keys;
}

QVariantList TMemTable::NormalizeKey(const QVariantList& values) const {
    // A key may hold fewer values than the order has fields and then matches on the leading fields
    // only; more values than that is an error. Each value is normalized to the type of the field
    // it will be compared with.
    if (static_cast<size_t>(values.size()) > Order().size())
        throw EDataSetError(QStringLiteral("Klíč má víc hodnot, než má index polí."));
    QVariantList out;
    for (int i = 0; i < values.size(); ++i) {
        const TField* f = Fields()[Order()[static_cast<size_t>(i)].Field];
        out << TField::Normalize(f->DataType(), values[i], f->FieldName());
    }
    return out;
}

int TMemTable::CompareKey(uint32_t row, const QVariantList& values,
                          const std::vector<TSearchKey>& textKeys) const {
    for (int i = 0; i < values.size(); ++i) {
        const TSortKey& key = Order()[static_cast<size_t>(i)];
        int c = 0;
        // The record's key was made with the order, the searched one once per search: most steps
        // of a search are decided by the keys' prefixes without reading the record.
        const auto k = static_cast<size_t>(i);
        // CompareOrderTextKey returns false when the prefixes cannot decide, and only then is the
        // stored value compared in full.
        if (!CompareOrderTextKey(k, row, textKeys[k].Key, textKeys[k].Prefix, c))
            c = CompareValues(Cell(row, key.Field), values[i], Fields()[key.Field]->DataType());
        // The first differing field decides, with its sign flipped for a descending key. A
        // two-value key compares only the first two fields of the order, so a row that matches
        // them counts as equal.
        if (c != 0) return key.Descending ? -c : c;
    }
    return 0;
}

std::vector<TMemTable::TSearchKey> TMemTable::SearchTextKeys(const QVariantList& key) const {
    std::vector<TSearchKey> textKeys(static_cast<size_t>(key.size()));
    for (int i = 0; i < key.size(); ++i)
        if (Fields()[Order()[static_cast<size_t>(i)].Field]->IsText() && key[i].isValid()) {
            TSearchKey& k = textKeys[static_cast<size_t>(i)];
            k.Key = DataSortKey(key[i].toString());
            k.Prefix = SortKeyPrefix(k.Key);
        }
    return textKeys;
}

// Where the first record not below the key stands in the current order.
size_t TMemTable::SeekKey(const QVariantList& key, const std::vector<TSearchKey>& textKeys) const {
    return ViewPartitionPoint([&](uint32_t row) { return CompareKey(row, key, textKeys) < 0; });
}

bool TMemTable::FindKey(const QVariantList& values) {
    CheckBrowseMode();
    if (Order().empty()) throw EDataSetError(QStringLiteral("Tabulka nemá nastavený index."));
    const QVariantList key = NormalizeKey(values);
    const std::vector<TSearchKey> textKeys = SearchTextKeys(key);
    const size_t pos = SeekKey(key, textKeys);
    // The position is the first row not below the key. It is a match only if that row compares
    // equal, so among duplicates the first in the order is taken. Record numbers count from 1.
    if (pos >= View().size()) return false;
    if (CompareKey(View()[pos], key, textKeys) != 0) return false;
    SetRecNo(static_cast<int>(pos) + 1);
    return true;
}

void TMemTable::FindNearest(const QVariantList& values) {
    CheckBrowseMode();
    if (Order().empty()) throw EDataSetError(QStringLiteral("Tabulka nemá nastavený index."));
    // An empty table has no record to move to.
    if (IsEmpty()) return;
    const QVariantList key = NormalizeKey(values);
    const size_t pos = SeekKey(key, SearchTextKeys(key));
    // Past the end the last record is taken. In a 10-row view, a key above every row gives pos 10
    // and record 10, while pos 3 gives record 4.
    SetRecNo(pos >= View().size() ? RecordCount() : static_cast<int>(pos) + 1);
}

// --- master/detail

TDataSource* TMemTable::MasterSource() const { return masterLink_->DataSource(); }

void TMemTable::SetMasterSource(TDataSource* source) {
    masterLink_->SetDataSource(source);
    // Setting the source, the master fields or the detail fields recomputes the range at once;
    // while the table is closed MasterChanged returns without doing anything.
    MasterChanged();
}

void TMemTable::SetMasterFields(const QString& fields) {
    masterFields_ = fields;
    MasterChanged();
}

void TMemTable::SetDetailFields(const QString& fields) {
    detailFields_ = fields;
    detailIndexes_.clear();
    // Detail names are resolved only on an open table; InternalOpen resolves them when the table
    // opens.
    if (Active())
        for (const QString& name : SplitFieldNames(detailFields_))
            detailIndexes_.push_back(FieldByName(name)->Index());
    MasterChanged();
}

bool TMemTable::LinkReady() const {
    // The link counts only when the master is active, master fields are named and both lists name
    // the same number of fields. The fields are paired by position.
    return masterLink_->Active() && !masterFields_.isEmpty() &&
           SplitFieldNames(masterFields_).size() == SplitFieldNames(detailFields_).size();
}

bool TMemTable::ComputeRange() {
    const bool ready = Active() && LinkReady();
    TDataSet* master = masterLink_->DataSet();
    // An empty master is recorded apart from the values, since it has no current record to read
    // them from.
    const bool empty = ready && master->IsEmpty();
    QVariantList values;
    if (ready && !empty) {
        const QStringList names = SplitFieldNames(masterFields_);
        for (size_t i = 0; i < detailIndexes_.size(); ++i) {
            const TField* f = Fields()[detailIndexes_[i]];
            values << TField::Normalize(
                f->DataType(), master->FieldByName(names[static_cast<int>(i)])->Value(), f->FieldName());
        }
    }
    // Returns false when ready state, emptiness and values all equal the stored ones, so a master
    // scroll that keeps the same key values does not rebuild the view.
    if (ready == rangeReady_ && empty == masterEmpty_ && values == rangeValues_) return false;
    rangeReady_ = ready;
    masterEmpty_ = empty;
    rangeValues_ = values;
    return true;
}

void TMemTable::MasterChanged() {
    if (!Active() || !ComputeRange()) return;
    // A pending edit is finished before the view is rebuilt under the new range, and the cursor
    // then goes to the first record in that range.
    CheckBrowseMode();
    RebuildView();
    First();
    DataEvent(deDataSetChange, 0);
}

bool TMemTable::RecordInRange(uint32_t row) const {
    // Without a ready link every row is in range; with an empty master no row is.
    if (!rangeReady_) return true;
    if (masterEmpty_) return false;
    for (size_t i = 0; i < detailIndexes_.size(); ++i) {
        const QVariant& want = rangeValues_[static_cast<int>(i)];
        // A master key that is NULL has no details.
        if (!want.isValid()) return false;
        const TField* f = Fields()[detailIndexes_[i]];
        // A row belongs to the range only if each of its detail fields compares equal to the
        // matching master value.
        if (CompareValues(Cell(row, detailIndexes_[i]), want, f->DataType()) != 0) return false;
    }
    return true;
}

void TMemTable::InitNewRecord() {
    // A new detail record belongs to the master's current record.
    if (!LinkReady() || masterLink_->DataSet()->IsEmpty()) return;
    TDataSet* master = masterLink_->DataSet();
    const QStringList names = SplitFieldNames(masterFields_);
    // Values are assigned through the fields, and the loop stops at the shorter of the two name
    // lists.
    for (size_t i = 0; i < detailIndexes_.size() && static_cast<int>(i) < names.size(); ++i)
        Fields()[detailIndexes_[i]]->SetValue(master->FieldByName(names[static_cast<int>(i)])->Value());
}
