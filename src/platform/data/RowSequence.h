#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// An ordered list of record numbers, each at most once: the order a cursor walks, or the
// natural order of a table. Besides walking it, a dataset inserts and removes records in the
// middle (an indexed post, a delete), asks at which position a record stands (bookmarks) and
// which record stands at a position (the cursor), all on lists of hundreds of thousands.
//
// The list is cut into blocks of a few thousand numbers. A tree of block sizes finds the block of
// a position in a handful of steps; every record knows its block. Inserting or removing moves
// numbers within one block only, and a full block splits in two, so no operation costs more
// than a block's length plus a logarithm - where one flat array would move half the list on
// every change and turn deleting a table row by row into a quadratic job.
class TRowSequence {
public:
    TRowSequence() = default;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear();

    // Replaces the whole list (records must be distinct).
    void Assign(std::vector<uint32_t>&& rows);

    uint32_t operator[](size_t position) const;
    void insert(size_t position, uint32_t row);
    void push_back(uint32_t row) { insert(size_, row); }
    void erase(size_t position);
    // Position of the record, or -1 when it is not in the list.
    int PositionOf(uint32_t row) const;
    bool Contains(uint32_t row) const { return row < blockOf_.size() && blockOf_[row] != kNone; }

    // The first position whose record does not satisfy `before`, for a list ordered so that
    // every record satisfying it comes first (as std::partition_point). `prefetch` is told the
    // records the search may look at next, so that it can start fetching what `before` will read
    // of them while the current step is still being decided. Both are called at every step of a
    // search that every indexed post makes, so they are taken as they are, to be inlined.
    template <class Before, class Prefetch>
    size_t PartitionPoint(const Before& before, const Prefetch& prefetch) const;
    template <class Before>
    size_t PartitionPoint(const Before& before) const {
        return PartitionPoint(before, [](uint32_t) {});
    }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = uint32_t;
        using difference_type = std::ptrdiff_t;
        using pointer = const uint32_t*;
        using reference = uint32_t;

        const_iterator(const TRowSequence* seq, size_t rank, size_t offset)
            : seq_(seq), rank_(rank), offset_(offset) {}
        uint32_t operator*() const { return seq_->blocks_[seq_->order_[rank_]][offset_]; }
        const_iterator& operator++() {
            if (++offset_ == seq_->blocks_[seq_->order_[rank_]].size()) {
                ++rank_;
                offset_ = 0;
            }
            return *this;
        }
        bool operator==(const const_iterator& o) const { return rank_ == o.rank_ && offset_ == o.offset_; }
        bool operator!=(const const_iterator& o) const { return !(*this == o); }

    private:
        const TRowSequence* seq_;
        size_t rank_;
        size_t offset_;
    };
    const_iterator begin() const { return const_iterator(this, 0, 0); }
    const_iterator end() const { return const_iterator(this, order_.size(), 0); }

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    // A block splits when it reaches this length; lookups scan at most one block. Long blocks
    // keep the search for a block short enough to stay in the processor's caches on a large
    // table, where every step of it would otherwise wait for memory; moving a few kilobytes
    // within one block on an insert costs less than those waits.
    static constexpr size_t kMaxBlock = 2048;

    // Which block (rank in order_) and where in it a position lies.
    void Locate(size_t position, size_t& rank, size_t& offset) const;
    size_t BlocksBefore(size_t rank) const;  // records in the blocks before this rank
    void FenwickAdd(size_t rank, int delta);
    void RebuildIndex();  // ranks and the tree of sizes, after blocks came or went
    void SetBlockOf(uint32_t row, uint32_t block);
    void SplitBlock(size_t rank);
    void RemoveBlock(size_t rank);

    std::vector<std::vector<uint32_t>> blocks_;  // by block id; ids of removed blocks are reused
    std::vector<uint32_t> freeBlocks_;
    std::vector<uint32_t> order_;  // block ids in list order; no block in it is empty
    // The first record of each block by rank, side by side: the search for a block reads one of
    // them per step instead of following a block to its memory.
    std::vector<uint32_t> firsts_;
    std::vector<uint32_t> rankOf_;   // block id -> its rank in order_
    std::vector<uint32_t> fenwick_;  // sizes of the blocks by rank, as a binary indexed tree
    std::vector<uint32_t> blockOf_;  // record -> block id, kNone when not in the list
    size_t size_ = 0;
    // The block of the last position looked up: walking the list by position stays O(1).
    mutable size_t cacheRank_ = SIZE_MAX;
    mutable size_t cacheStart_ = 0;
};

template <class Before, class Prefetch>
size_t TRowSequence::PartitionPoint(const Before& before, const Prefetch& prefetch) const {
    // First the block: the last one whose first record still satisfies the predicate holds the
    // boundary (or the boundary is its end). Then a binary search inside that block.
    // What the predicate reads of the two records the next step may test is fetched while this
    // step is decided, as in the search inside the block below.
    size_t lo = 0, hi = firsts_.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (mid > lo) prefetch(firsts_[lo + (mid - lo) / 2]);
        if (hi > mid + 1) prefetch(firsts_[mid + 1 + (hi - mid - 1) / 2]);
        if (before(firsts_[mid]))
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == 0) return 0;
    const size_t rank = lo - 1;
    const std::vector<uint32_t>& block = blocks_[order_[rank]];
    // The first record is known to satisfy the predicate. Each step halves [first, first+count);
    // on a large table what the predicate reads of a record is rarely in the cache, so the
    // records the next two steps may test are fetched while this one is decided: one step
    // ahead is too short a time for memory to answer.
    size_t first = 1, count = block.size() - 1;
    while (count > 0) {
        const size_t half = count / 2;
        // The records of the step after next (those of the next step were asked for one step
        // earlier, or here on the first step).
        for (const auto& [f, c] : {std::pair{first, half}, std::pair{first + half + 1, count - half - 1}}) {
            if (c == 0) continue;
            const size_t h = c / 2;
            if (count == block.size() - 1) prefetch(block[f + h]);
            if (h > 0) prefetch(block[f + h / 2]);
            if (c - h - 1 > 0) prefetch(block[f + h + 1 + (c - h - 1) / 2]);
        }
        if (before(block[first + half])) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    // An insert at the boundary, which usually follows, finds its block without another search.
    cacheRank_ = rank;
    cacheStart_ = BlocksBefore(rank);
    return cacheStart_ + first;
}
