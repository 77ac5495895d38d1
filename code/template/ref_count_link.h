// A counted pointer whose count lives in its target.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

namespace orn {

// The base of every target. A copy of a target starts with no links of its own.
class RefCounted {
 public:
  std::int16_t useCount() const { return useCount_; }

 protected:
  RefCounted() = default;
  RefCounted(const RefCounted&) {}
  RefCounted& operator=(const RefCounted&) { return *this; }
  ~RefCounted() = default;

 private:
  template <typename T>
  friend class KOVRefCountLink;

  std::int16_t useCount_ = 0;
};

// The last link deletes the target. Links to one target belong to one thread at a time, and there
// are at most 32767 of them.
template <typename T>
class KOVRefCountLink {
 public:
  KOVRefCountLink() = default;
  // A target on the heap, which other links may already hold.
  explicit KOVRefCountLink(T* target) : target_(target) {
    if (target_) ++target_->RefCounted::useCount_;
  }
  template <typename Derived>
  KOVRefCountLink(std::unique_ptr<Derived> target) : KOVRefCountLink(target.release()) {}
  KOVRefCountLink(const KOVRefCountLink& other) : KOVRefCountLink(other.target_) {}
  KOVRefCountLink(KOVRefCountLink&& other) noexcept
      : target_(std::exchange(other.target_, nullptr)) {}
  KOVRefCountLink& operator=(KOVRefCountLink other) noexcept {
    std::swap(target_, other.target_);
    return *this;
  }
  ~KOVRefCountLink() {
    if (target_ && --target_->RefCounted::useCount_ == 0) destroy();
  }

  T* get() const { return target_; }
  T* operator->() const { return target_; }
  T& operator*() const { return *target_; }
  explicit operator bool() const { return target_ != nullptr; }

 private:
  // Out of line, or GCC takes the second of two links to a target for a use after free.
  [[gnu::noinline]] void destroy() { std::default_delete<T>()(target_); }

  T* target_ = nullptr;
};

}  // namespace orn
