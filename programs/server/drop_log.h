// What the log says of the clients that the server drops.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>

namespace orn {

// A crowd that keeps connecting can make the server drop thousands of clients a second, and a line
// for each would fill the instance's disk. So each kind of drop writes at most one line a second:
// the first drop at once, and the others of that second together, in one line that counts them,
// once the second is over. The second is scaled as every time limit is.
class DropLog {
 public:
  using Time = std::chrono::steady_clock::time_point;

  // The last is not a drop: the server could not accept a connection.
  enum class Why { OverBudget, RequestTimeUp, Stalled, NoMemory, ForDescriptors, NoDescriptors };

  explicit DropLog(std::size_t budget) : budget_(budget) {}
  DropLog(const DropLog&) = delete;
  // Writes what was held back, early if need be.
  ~DropLog();

  void dropped(Why why);
  // Writes the lines that are due. When the next one is, if any.
  std::optional<Time> flush();

 private:
  // What a line says of `count` clients.
  std::string line(Why why, unsigned count) const;

  struct Kind {
    Time quietUntil;  // no line before then
    unsigned heldBack = 0;
  };

  const std::size_t budget_;
  std::array<Kind, 6> kinds_{};
};

}  // namespace orn
