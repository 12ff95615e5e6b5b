/*
 * Keeps heap objects in a vector of unique_ptr and hands out raw pointers, which stay valid while
 * the item is in the list, even when the vector reallocates. Indexed calls pass through Check
 * first, so a bad index throws before anything changes; Insert makes its own, wider test. Delete,
 * Remove, Clear and the destructor free items, while Extract passes ownership back to the caller.
 */
#pragma once
// TKDNObjectList<T>: a list that owns its items.
#include <algorithm>
#include <memory>
#include <vector>

#include "rtl/Exception.h"

namespace kdn {

[[noreturn]] void RaiseListIndexError(std::ptrdiff_t index);

template <typename T>
class TKDNObjectList {
 public:
  TKDNObjectList() = default;
  TKDNObjectList(const TKDNObjectList &) = delete;
  TKDNObjectList &operator=(const TKDNObjectList &) = delete;
  TKDNObjectList(TKDNObjectList &&) noexcept = default;
  TKDNObjectList &operator=(TKDNObjectList &&) noexcept = default;
  virtual ~TKDNObjectList() = default;

  int Count() const { return static_cast<int>(FItems.size()); }
  T *Items(int index) const {
    Check(index);
    return FItems[static_cast<size_t>(index)].get();
  }
  T *operator[](int index) const { return Items(index); }
  T *First() const { return Items(0); }
  // On an empty list this asks for index -1, so it throws.
  T *Last() const { return Items(Count() - 1); }

  // Takes ownership; returns the item's index.
  int Add(std::unique_ptr<T> item) {
    FItems.push_back(std::move(item));
    return Count() - 1;
  }
  T *AddNew(std::unique_ptr<T> item) {
    // Read the pointer before the move, which leaves item null.
    T *p = item.get();
    FItems.push_back(std::move(item));
    return p;
  }
  void Insert(int index, std::unique_ptr<T> item) {
    // An index equal to Count() is allowed and appends.
    if (index < 0 || index > Count()) RaiseListIndexError(index);
    FItems.insert(FItems.begin() + index, std::move(item));
  }
  // Frees the item.
  void Delete(int index) {
    Check(index);
    FItems.erase(FItems.begin() + index);
  }
  // Removes the item without freeing it and hands it back.
  std::unique_ptr<T> Extract(int index) {
    Check(index);
    std::unique_ptr<T> p = std::move(FItems[static_cast<size_t>(index)]);
    // The slot is already null here, so erasing it frees nothing.
    FItems.erase(FItems.begin() + index);
    return p;
  }
  int IndexOf(const T *item) const {
    for (size_t i = 0; i < FItems.size(); ++i)
      if (FItems[i].get() == item) return static_cast<int>(i);
    return -1;
  }
  // Frees the item if the list holds it; returns its former index or -1.
  int Remove(const T *item) {
    int i = IndexOf(item);
    if (i >= 0) Delete(i);
    return i;
  }
  void Move(int from, int to) {
    Check(from);
    Check(to);
    std::unique_ptr<T> p = std::move(FItems[static_cast<size_t>(from)]);
    FItems.erase(FItems.begin() + from);
    // The erase has shortened the list, yet to needs no adjusting: with A B C D, Move(0, 2) leaves
    // B C D, then inserts at 2 to give B C A D.
    FItems.insert(FItems.begin() + to, std::move(p));
  }
  void Exchange(int a, int b) {
    Check(a);
    Check(b);
    std::swap(FItems[static_cast<size_t>(a)], FItems[static_cast<size_t>(b)]);
  }
  void Clear() { FItems.clear(); }

  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

 private:
  void Check(int index) const {
    if (index < 0 || index >= Count()) RaiseListIndexError(index);
  }
  std::vector<std::unique_ptr<T>> FItems;
};

}  // namespace kdn
