#pragma once

#include <QVariant>
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

// Memory for chunks of record storage. A table that is closed or requeried gives its chunks
// back here and the next table to grow takes them again, so that reopening a list reuses memory
// the process already has instead of asking the system for fresh pages (every first touch of
// which costs a fault) and returning them a moment later. At most kKeptBytes are kept per thread;
// beyond that chunks are freed.
namespace RecordChunks {
constexpr size_t kKeptBytes = size_t{64} << 20;
void* Take(size_t bytes);
void Give(void* memory, size_t bytes);
}  // namespace RecordChunks

// The values of a table's records, row after row, kept in chunks of a fixed number of records.
// A table that grows record by record allocates one chunk at a time and never moves what it
// holds: a hundred thousand rows cost a few dozen allocations, not a chain of doublings that
// copies everything and touches fresh pages each time. Records are addressed by number.
//
// A chunk's values come to life with their record, not with the chunk: a record is then written
// while its memory is at hand, where values made for a whole chunk ahead of time have left the
// cache again by the time their records are filled, and every value costs two trips to memory.
// Only the values of the records counted are alive.
class TRecordStore {
public:
    // 2 048 records a chunk: a few hundred kilobytes for a table of ten columns, small enough
    // for a table of three rows not to notice, large enough that the chunk list stays short.
    static constexpr uint32_t kChunkShift = 11;
    static constexpr uint32_t kChunkRecords = 1u << kChunkShift;

    explicit TRecordStore(int stride = 0) : stride_(stride) {}
    TRecordStore(TRecordStore&& other) noexcept
        : chunks_(std::move(other.chunks_)), count_(other.count_), stride_(other.stride_) {
        other.chunks_.clear();
        other.count_ = 0;
    }
    TRecordStore& operator=(TRecordStore&& other) noexcept {
        if (this == &other) return *this;
        DestroyRecords(0);
        chunks_ = std::move(other.chunks_);
        count_ = other.count_;
        stride_ = other.stride_;
        other.chunks_.clear();
        other.count_ = 0;
        return *this;
    }
    TRecordStore(const TRecordStore&) = delete;
    TRecordStore& operator=(const TRecordStore&) = delete;
    ~TRecordStore() { DestroyRecords(0); }

    // Empties the store and sets the number of values per record. The first chunk stays for the
    // next records when the stride does: a small table emptied and filled again for every item
    // of a long run would otherwise give back and take a whole chunk each time.
    void Reset(int stride) {
        DestroyRecords(0);
        chunks_.resize(stride == stride_ ? std::min<size_t>(chunks_.size(), 1) : 0);
        stride_ = stride;
    }
    void Clear() { Reset(stride_); }

    int Stride() const { return stride_; }
    uint32_t Count() const { return count_; }
    bool Empty() const { return count_ == 0; }

    // A new record of NULLs at the end; its number.
    uint32_t Append() {
        QVariant* values = NextRecord();
        std::uninitialized_value_construct_n(values, stride_);
        return count_++;
    }
    // A new record at the end whose values make(0), make(1), ... are built in place, without a
    // NULL made first and then replaced; its number. When make throws, the store is as it was.
    template <class Make>
    uint32_t AppendMade(Make&& make) {
        QVariant* values = NextRecord();
        int made = 0;
        try {
            for (; made < stride_; ++made) new (values + made) QVariant(make(made));
        } catch (...) {
            std::destroy_n(values, made);
            throw;
        }
        return count_++;
    }

    QVariant& At(uint32_t record, int field) {
        return chunks_[record >> kChunkShift]
                      [(record & (kChunkRecords - 1)) * static_cast<size_t>(stride_) + field];
    }
    const QVariant& At(uint32_t record, int field) const {
        return chunks_[record >> kChunkShift]
                      [(record & (kChunkRecords - 1)) * static_cast<size_t>(stride_) + field];
    }

    // Every value, record after record (for copying a whole snapshot).
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = QVariant;
        using difference_type = std::ptrdiff_t;
        using pointer = const QVariant*;
        using reference = const QVariant&;

        const_iterator(const TRecordStore* store, size_t index) : store_(store), index_(index) {}
        reference operator*() const {
            const size_t perChunk = static_cast<size_t>(kChunkRecords) * store_->stride_;
            return store_->chunks_[index_ / perChunk][index_ % perChunk];
        }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++index_;
            return old;
        }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }
        bool operator!=(const const_iterator& other) const { return index_ != other.index_; }

    private:
        const TRecordStore* store_;
        size_t index_;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, static_cast<size_t>(count_) * stride_); }

private:
    // The memory of the next record, in a new chunk when the last one is full.
    QVariant* NextRecord() {
        if ((count_ & (kChunkRecords - 1)) == 0 && (count_ >> kChunkShift) == chunks_.size()) {
            const size_t values = static_cast<size_t>(kChunkRecords) * stride_;
            chunks_.emplace_back(static_cast<QVariant*>(RecordChunks::Take(values * sizeof(QVariant))),
                                 TChunkRelease{values});
        }
        return &At(count_, 0);
    }
    // Gives a chunk's memory back; its values are gone already.
    struct TChunkRelease {
        size_t values;
        void operator()(QVariant* chunk) const { RecordChunks::Give(chunk, values * sizeof(QVariant)); }
    };
    // Ends the values of the records from the first one on and forgets those records.
    void DestroyRecords(uint32_t first) {
        for (uint32_t record = first; record < count_; ++record) std::destroy_n(&At(record, 0), stride_);
        count_ = first;
    }

    std::vector<std::unique_ptr<QVariant[], TChunkRelease>> chunks_;
    uint32_t count_ = 0;
    int stride_ = 0;
};
