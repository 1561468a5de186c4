#include <gtest/gtest.h>

#include <QString>
#include <stdexcept>
#include <utility>

#include "platform/data/RecordStore.h"

namespace {

constexpr int kStride = 3;
// Enough records to fill one chunk and start the next.
constexpr uint32_t kRecords = TRecordStore::kChunkRecords + 5;

// The value a record of the fixture holds in a field: a text long enough to live on the heap, so
// that a value that is never ended, or ended twice, shows under the sanitizers.
QVariant Made(uint32_t record, int field) {
    return field == 1 ? QVariant(QStringLiteral("záznam %1 – pole %2").arg(record).arg(field))
                      : QVariant(static_cast<qint64>(record * kStride + field));
}

void Fill(TRecordStore& store, uint32_t records) {
    for (uint32_t r = 0; r < records; ++r) store.AppendMade([r](int field) { return Made(r, field); });
}

void ExpectFilled(const TRecordStore& store, uint32_t records) {
    ASSERT_EQ(store.Count(), records);
    for (uint32_t r = 0; r < records; ++r)
        for (int f = 0; f < kStride; ++f) ASSERT_EQ(store.At(r, f), Made(r, f)) << r << " " << f;
}

}  // namespace

TEST(RecordStore, RecordsMadeInPlaceKeepTheirValuesAcrossChunks) {
    TRecordStore store(kStride);
    Fill(store, kRecords);
    ExpectFilled(store, kRecords);
    // Appended NULLs and values made in place mix in one store.
    const uint32_t blank = store.Append();
    for (int f = 0; f < kStride; ++f) EXPECT_FALSE(store.At(blank, f).isValid());
}

// A store emptied and filled again reuses its first chunk: its records must come back as NULLs
// or as the new values, never as the values of the records that stood there before.
TEST(RecordStore, AResetStoreGivesFreshRecords) {
    TRecordStore store(kStride);
    Fill(store, kRecords);
    store.Clear();
    EXPECT_EQ(store.Count(), 0u);
    const uint32_t blank = store.Append();
    for (int f = 0; f < kStride; ++f) EXPECT_FALSE(store.At(blank, f).isValid());
    store.Clear();
    Fill(store, 7);
    ExpectFilled(store, 7);
    // Another width drops the chunks made for the old one.
    store.Reset(1);
    const uint32_t narrow = store.Append();
    store.At(narrow, 0) = QStringLiteral("jediné pole");
    EXPECT_EQ(store.Count(), 1u);
    EXPECT_EQ(store.At(0, 0).toString(), QStringLiteral("jediné pole"));
}

// A value that cannot be made (the engine's text could not be decoded, memory ran out) leaves
// the store as it was: the record is not counted and the values made before are ended.
TEST(RecordStore, ARecordWhoseValueCannotBeMadeIsNotAdded) {
    TRecordStore store(kStride);
    Fill(store, 2);
    EXPECT_THROW(store.AppendMade([](int field) -> QVariant {
        if (field == 2) throw std::runtime_error("no value");
        return Made(99, field);
    }),
                 std::runtime_error);
    ExpectFilled(store, 2);
    store.AppendMade([](int field) { return Made(2, field); });
    ExpectFilled(store, 3);
}

TEST(RecordStore, AMovedStoreTakesTheRecordsAndTheOneMovedOverEndsItsOwn) {
    TRecordStore source(kStride);
    Fill(source, kRecords);
    TRecordStore target(kStride);
    Fill(target, 10);
    target = std::move(source);
    ExpectFilled(target, kRecords);
    TRecordStore moved(std::move(target));
    ExpectFilled(moved, kRecords);
}
