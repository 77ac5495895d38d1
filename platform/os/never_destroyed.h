// Process-wide state that the destructors of other static objects may still use.
#pragma once

namespace orn::os {

// The process's one T, made on first use.
template <typename T>
T& neverDestroyed() {
  static union Holder {
    Holder() : value() {}
    ~Holder() {}
    T value;
  } holder;
  return holder.value;
}

}  // namespace orn::os
