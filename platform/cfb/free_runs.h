// Internal: a set of free numbers (sectors, mini sectors, directory slots)
// held as runs of consecutive numbers, the lowest handed out first.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <vector>

namespace cfb::detail {

// A file's free sectors are mostly one long tail of fresh FAT space plus a
// few loose sectors its commits freed. As single numbers in an ordered set, a
// tail of 32,768 sectors (one FAT growth in a larger file) was as many nodes:
// allocating them cost a pause at each growth, and every take and free paid
// for a tree as deep as the tail was long. As runs the tree holds a node per
// gap, whatever the file's size.
class FreeRuns {
 public:
  bool empty() const { return runs_.empty(); }
  std::uint64_t size() const { return count_; }
  void clear() {
    runs_.clear();
    count_ = 0;
  }

  void insert(std::uint32_t n) { insert(n, std::uint64_t(n) + 1); }
  // Adds [from, to); numbers already in are kept once.
  void insert(std::uint32_t from, std::uint64_t to) {
    if (from >= to) return;
    auto it = runs_.upper_bound(from);
    if (it != runs_.begin() && std::prev(it)->second >= from) {
      --it;  // the run that holds or adjoins `from` takes the new numbers
    } else {
      it = runs_.emplace_hint(it, from, from);
    }
    std::uint64_t end = std::max(it->second, to);
    count_ -= it->second - it->first;
    for (auto next = std::next(it); next != runs_.end() && next->first <= end;) {
      end = std::max(end, next->second);
      count_ -= next->second - next->first;
      next = runs_.erase(next);
    }
    it->second = end;
    count_ += end - it->first;
  }

  // The lowest number, taken out. Not on an empty set.
  std::uint32_t takeLowest() {
    auto it = runs_.begin();
    const std::uint32_t n = it->first;
    --count_;
    if (it->second == std::uint64_t(n) + 1) {
      runs_.erase(it);
    } else {
      // The run keeps its place at the front: its node is moved, not remade.
      auto node = runs_.extract(it);
      node.key() = n + 1;
      runs_.insert(runs_.begin(), std::move(node));
    }
    return n;
  }

 private:
  std::map<std::uint32_t, std::uint64_t> runs_;  // first -> one past the last, disjoint and not adjoining
  std::uint64_t count_ = 0;
};

// A transaction's changed metadata sectors, in order. They are a handful in
// the usual commit; as tree nodes, each insertion and each commit's clearing
// went through the allocator, whose free lists are scattered across a heap
// that grows with the directory, so a commit near the end of a large file
// paid more for the same work than one near its start. One vector keeps its
// capacity from commit to commit. Numbers mostly arrive in order or again;
// others (a stream rewritten in place alternates its old sectors' FAT
// sectors with the new ones') are appended and the whole sorted when read,
// or when they have doubled the vector, so that a large transaction costs
// what it would in a tree, not a shift of the vector per number.
class SortedNumbers {
 public:
  using const_iterator = std::vector<std::uint32_t>::const_iterator;
  const_iterator begin() const {
    Normalize();
    return v_.begin();
  }
  const_iterator end() const {
    Normalize();
    return v_.end();
  }
  bool empty() const { return v_.empty(); }
  std::size_t size() const {
    Normalize();
    return v_.size();
  }
  void clear() {
    v_.clear();
    unsorted_ = false;
    sortedSize_ = 0;
  }
  void insert(std::uint32_t n) {
    if (!v_.empty() && v_.back() >= n) {
      if (v_.back() == n) return;
      unsorted_ = true;
    }
    v_.push_back(n);
    if (!unsorted_) {
      sortedSize_ = v_.size();
    } else if (v_.size() > 2 * sortedSize_ + 64) {
      Normalize();
    }
  }
  template <class It>
  void insert(It first, It last) {
    for (; first != last; ++first) insert(*first);
  }

 private:
  void Normalize() const {
    if (!unsorted_) return;
    std::sort(v_.begin(), v_.end());
    v_.erase(std::unique(v_.begin(), v_.end()), v_.end());
    unsorted_ = false;
    sortedSize_ = v_.size();
  }

  mutable std::vector<std::uint32_t> v_;
  mutable bool unsorted_ = false;
  mutable std::size_t sortedSize_ = 0;
};

}  // namespace cfb::detail
