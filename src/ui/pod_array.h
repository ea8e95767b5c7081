// Plain values in bulk for the overlay's lists and staging, wiped before their
// storage is given back.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace kestrovan {

// Fills `n` bytes with zeros in a way the compiler keeps (storage about to be freed).
void WipeBytes(void* at, size_t n);

// Plain values appended in bulk: room for `n` more is made once (the storage keeps
// its size across frames), then written in place. A block given up for a larger
// one is wiped before it is freed, and so is the last one: what a frame held (a
// shown password's bytes, its glyphs' places) is never left behind in freed memory.
template <typename T>
class PodArray {
 public:
  PodArray() = default;
  PodArray(const PodArray&) = delete;
  PodArray& operator=(const PodArray&) = delete;
  PodArray(PodArray&& other) noexcept { swap(other); }
  PodArray& operator=(PodArray&& other) noexcept {
    swap(other);
    return *this;
  }
  ~PodArray() { Free(); }

  T* Grow(size_t n) {
    if (size_ + n > capacity_) Reserve(std::max(capacity_ * 2, size_ + n + 256));
    T* at = data_ + size_;
    size_ += n;
    return at;
  }
  void Append(const T* from, size_t n) {
    if (n > 0) std::memcpy(static_cast<void*>(Grow(n)), from, n * sizeof(T));
  }
  void Assign(const T* from, size_t n) {
    clear();
    Append(from, n);
  }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T* data() const { return data_; }
  T* data() { return data_; }
  const T& operator[](size_t i) const { return data_[i]; }
  T& operator[](size_t i) { return data_[i]; }
  const T& back() const { return data_[size_ - 1]; }
  void clear() { size_ = 0; }
  void Truncate(size_t n) { size_ = std::min(size_, n); }
  // Zeros over everything the storage ever held.
  void Wipe() {
    if (data_ != nullptr) WipeBytes(data_, capacity_ * sizeof(T));
    size_ = 0;
  }
  void swap(PodArray& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }
  void Free() {
    Wipe();
    std::free(data_);
    data_ = nullptr;
    capacity_ = 0;
  }

 private:
  void Reserve(size_t capacity) {
    T* grown = static_cast<T*>(std::malloc(capacity * sizeof(T)));
    if (grown == nullptr) std::abort();
    if (size_ > 0) std::memcpy(static_cast<void*>(grown), data_, size_ * sizeof(T));
    if (data_ != nullptr) {
      WipeBytes(data_, capacity_ * sizeof(T));
      std::free(data_);
    }
    data_ = grown;
    capacity_ = capacity;
  }

  T* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace kestrovan
