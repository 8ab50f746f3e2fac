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
// capacity from commit to commit; numbers mostly arrive in order, or again.
class SortedNumbers {
 public:
  using const_iterator = std::vector<std::uint32_t>::const_iterator;
  const_iterator begin() const { return v_.begin(); }
  const_iterator end() const { return v_.end(); }
  bool empty() const { return v_.empty(); }
  std::size_t size() const { return v_.size(); }
  void clear() { v_.clear(); }
  void insert(std::uint32_t n) {
    if (!v_.empty() && v_.back() == n) return;
    if (v_.empty() || v_.back() < n) {
      v_.push_back(n);
      return;
    }
    const auto it = std::lower_bound(v_.begin(), v_.end(), n);
    if (*it != n) v_.insert(it, n);
  }
  template <class It>
  void insert(It first, It last) {
    for (; first != last; ++first) insert(*first);
  }
  bool contains(std::uint32_t n) const { return std::binary_search(v_.begin(), v_.end(), n); }

 private:
  std::vector<std::uint32_t> v_;
};

}  // namespace cfb::detail
