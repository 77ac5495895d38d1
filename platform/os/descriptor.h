// An owned file descriptor.
#pragma once

#include <unistd.h>

#include <utility>

namespace orn::os {

// Closes the number it holds when it dies, and -1 marks a holder with nothing to close. Assignment
// swaps with its by-value argument, whose destructor then closes the number held before.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int number) : number_(number) {}
  Descriptor(Descriptor&& other) noexcept : number_(other.release()) {}
  Descriptor& operator=(Descriptor other) noexcept {
    std::swap(number_, other.number_);
    return *this;
  }
  ~Descriptor() {
    if (isOpen()) ::close(number_);
  }

  bool isOpen() const { return number_ >= 0; }
  int get() const { return number_; }
  int release() { return std::exchange(number_, -1); }

 private:
  int number_ = -1;
};

}  // namespace orn::os
