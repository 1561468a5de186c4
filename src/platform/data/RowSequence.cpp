/*
 * Keeps the list as blocks of record numbers: order_ lists the block ids in list order, and
 * rankOf_, firsts_ and fenwick_ index them by that rank, while blockOf_ maps each record to its
 * block. insert and erase touch one block, add ±1 to the tree of sizes and keep the first records
 * current. A split or a removed block reorders order_ and calls RebuildIndex, which recomputes
 * ranks, first records and the tree from scratch. Locate, and so operator[], remembers the block
 * it found last.
 */
#include "platform/data/RowSequence.h"

#include <algorithm>
#include <cassert>
#include <utility>

void TRowSequence::clear() {
    blocks_.clear();
    freeBlocks_.clear();
    order_.clear();
    firsts_.clear();
    rankOf_.clear();
    fenwick_.clear();
    blockOf_.clear();
    size_ = 0;
    cacheRank_ = SIZE_MAX;
}

void TRowSequence::SetBlockOf(uint32_t row, uint32_t block) {
    // The table at least doubles, so appending records numbered 0, 1, 2, ... resizes it only a
    // logarithmic number of times; new slots read as kNone.
    if (row >= blockOf_.size()) blockOf_.resize(std::max<size_t>(row + 1, blockOf_.size() * 2), kNone);
    blockOf_[row] = block;
}

void TRowSequence::Assign(std::vector<uint32_t>&& rows) {
    clear();
    size_ = rows.size();
    // Half-full blocks leave room for inserts before the first split.
    const size_t per = kMaxBlock / 2;
    uint32_t maxRow = 0;
    for (uint32_t r : rows) maxRow = std::max(maxRow, r);
    // blockOf_ is sized by the largest record number, not by the count: a list holding only record
    // 100000 still takes 100001 slots.
    if (!rows.empty()) blockOf_.assign(static_cast<size_t>(maxRow) + 1, kNone);
    for (size_t start = 0; start < rows.size(); start += per) {
        const size_t end = std::min(rows.size(), start + per);
        const auto id = static_cast<uint32_t>(blocks_.size());
        blocks_.emplace_back(rows.begin() + static_cast<ptrdiff_t>(start),
                             rows.begin() + static_cast<ptrdiff_t>(end));
        // Room for a full block up front, so inserts never reallocate a block before it splits.
        blocks_.back().reserve(kMaxBlock);
        order_.push_back(id);
        for (size_t i = start; i < end; ++i) blockOf_[rows[i]] = id;
    }
    RebuildIndex();
}

void TRowSequence::RebuildIndex() {
    rankOf_.assign(blocks_.size(), kNone);
    firsts_.resize(order_.size());
    for (size_t r = 0; r < order_.size(); ++r) {
        rankOf_[order_[r]] = static_cast<uint32_t>(r);
        // A block only just made for the first record is still empty here; insert fills it in.
        firsts_[r] = blocks_[order_[r]].empty() ? kNone : blocks_[order_[r]].front();
    }
    // Linear construction of the tree: each node passes its sum on to its parent.
    fenwick_.assign(order_.size() + 1, 0);
    for (size_t r = 0; r < order_.size(); ++r) {
        const size_t i = r + 1;
        fenwick_[i] += static_cast<uint32_t>(blocks_[order_[r]].size());
        // i & (~i + 1) is the lowest set bit of i. Node 1 passes its sum to 2, node 2 to 4, node 3
        // to 4 and node 6 to 8, so each node has its whole sum before it passes it on.
        const size_t parent = i + (i & (~i + 1));
        if (parent < fenwick_.size()) fenwick_[parent] += fenwick_[i];
    }
    cacheRank_ = SIZE_MAX;
}

void TRowSequence::FenwickAdd(size_t rank, int delta) {
    // The tree counts from 1, so rank 0 is node 1; delta is -1 on an erase.
    for (size_t i = rank + 1; i < fenwick_.size(); i += i & (~i + 1))
        fenwick_[i] = static_cast<uint32_t>(static_cast<int64_t>(fenwick_[i]) + delta);
}

size_t TRowSequence::BlocksBefore(size_t rank) const {
    size_t sum = 0;
    // Sums the nodes covering ranks 0 to rank-1, so BlocksBefore(0) is 0.
    for (size_t i = rank; i > 0; i -= i & (~i + 1)) sum += fenwick_[i];
    return sum;
}

void TRowSequence::Locate(size_t position, size_t& rank, size_t& offset) const {
    // A walk by position stays inside the cached block and skips the descent.
    if (cacheRank_ < order_.size() && position >= cacheStart_ &&
        position < cacheStart_ + blocks_[order_[cacheRank_]].size()) {
        rank = cacheRank_;
        offset = position - cacheStart_;
        return;
    }
    // Descends the tree: the largest prefix of blocks whose records all lie before the position.
    size_t pos = 0;
    size_t remaining = position;
    size_t step = 1;
    while (step * 2 < fenwick_.size()) step *= 2;
    for (; step > 0; step /= 2) {
        // Skips blocks whose records all end at or before the position. With block sizes 3 and 4,
        // position 3 passes node 1 (3 <= 3) and ends at rank 1, offset 0.
        if (pos + step < fenwick_.size() && fenwick_[pos + step] <= remaining) {
            pos += step;
            remaining -= fenwick_[pos];
        }
    }
    rank = pos;
    offset = remaining;
    cacheRank_ = rank;
    cacheStart_ = position - remaining;
}

uint32_t TRowSequence::operator[](size_t position) const {
    assert(position < size_);
    size_t rank, offset;
    Locate(position, rank, offset);
    return blocks_[order_[rank]][offset];
}

int TRowSequence::PositionOf(uint32_t row) const {
    if (!Contains(row)) return -1;
    const uint32_t id = blockOf_[row];
    const std::vector<uint32_t>& block = blocks_[id];
    const auto it = std::find(block.begin(), block.end(), row);
    // The record's index in its block is found by a linear scan of at most one block, then added
    // to the records in all blocks before it.
    return static_cast<int>(BlocksBefore(rankOf_[id]) + static_cast<size_t>(it - block.begin()));
}

void TRowSequence::insert(size_t position, uint32_t row) {
    assert(position <= size_ && !Contains(row));
    // An empty list has no block to insert into: the list takes a freed block id or a new one.
    if (order_.empty()) {
        const uint32_t id = freeBlocks_.empty() ? static_cast<uint32_t>(blocks_.size()) : freeBlocks_.back();
        if (freeBlocks_.empty())
            blocks_.emplace_back();
        else
            freeBlocks_.pop_back();
        blocks_[id].reserve(kMaxBlock);
        order_.push_back(id);
        RebuildIndex();
    }
    size_t rank, offset;
    // Locate would run past the last block for a position equal to the size, so an append is
    // placed by hand.
    if (position == size_) {
        // At the end: after the last record of the last block.
        rank = order_.size() - 1;
        offset = blocks_[order_[rank]].size();
    } else {
        Locate(position, rank, offset);
    }
    const uint32_t id = order_[rank];
    std::vector<uint32_t>& block = blocks_[id];
    block.insert(block.begin() + static_cast<ptrdiff_t>(offset), row);
    if (offset == 0) firsts_[rank] = row;
    SetBlockOf(row, id);
    ++size_;
    FenwickAdd(rank, 1);
    // The cursor goes to the record just placed: its block is the one looked up next.
    cacheRank_ = rank;
    cacheStart_ = position - offset;
    // A full block of 2048 becomes two of 1024; the RebuildIndex inside SplitBlock drops the cache
    // set above.
    if (block.size() >= kMaxBlock) SplitBlock(rank);
}

void TRowSequence::SplitBlock(size_t rank) {
    const uint32_t id = order_[rank];
    uint32_t newId;
    if (!freeBlocks_.empty()) {
        newId = freeBlocks_.back();
        freeBlocks_.pop_back();
    } else {
        newId = static_cast<uint32_t>(blocks_.size());
        blocks_.emplace_back();
    }
    std::vector<uint32_t>& from = blocks_[id];
    std::vector<uint32_t>& to = blocks_[newId];
    const size_t half = from.size() / 2;
    to.assign(from.begin() + static_cast<ptrdiff_t>(half), from.end());
    to.reserve(kMaxBlock);
    from.resize(half);
    // Only the moved upper half changes block; the new block takes the rank right after the old
    // one.
    for (uint32_t r : to) blockOf_[r] = newId;
    order_.insert(order_.begin() + static_cast<ptrdiff_t>(rank) + 1, newId);
    RebuildIndex();
}

void TRowSequence::RemoveBlock(size_t rank) {
    const uint32_t id = order_[rank];
    blocks_[id].clear();
    // The id is reused by the next split or by an insert into an empty list.
    freeBlocks_.push_back(id);
    order_.erase(order_.begin() + static_cast<ptrdiff_t>(rank));
    RebuildIndex();
}

void TRowSequence::erase(size_t position) {
    assert(position < size_);
    size_t rank, offset;
    Locate(position, rank, offset);
    const uint32_t id = order_[rank];
    std::vector<uint32_t>& block = blocks_[id];
    // The record is unmarked before it leaves the block, so Contains turns false for it.
    blockOf_[block[offset]] = kNone;
    block.erase(block.begin() + static_cast<ptrdiff_t>(offset));
    // An emptied block keeps its stale first record, but RemoveBlock below takes it out and
    // rebuilds firsts_.
    if (offset == 0 && !block.empty()) firsts_[rank] = block.front();
    --size_;
    FenwickAdd(rank, -1);
    cacheRank_ = SIZE_MAX;
    if (block.empty()) RemoveBlock(rank);
}
