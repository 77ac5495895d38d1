// A real second process, forked from the test.
#pragma once

#include <functional>
#include <string>

#include "platform/os/descriptor.h"

namespace orn::test {

// One end of a line on which two processes tell each other to go on.
class Peer {
 public:
  explicit Peer(os::Descriptor socket = {}) : socket_(std::move(socket)) {}

  void notify();
  bool await();  // false when the other process ended instead
  // For a child: tells the parent, then stays as it is until it is killed.
  [[noreturn]] void notifyAndHang();

 private:
  os::Descriptor socket_;
};

// Runs `body` in a child, which ends with 0, or with 1 after an exception or a failed expectation.
// A child that is still there at the end of the scope is killed.
class ChildProcess : public Peer {
 public:
  explicit ChildProcess(const std::function<void(Peer& parent)>& body);
  ~ChildProcess() { kill(); }

  int pid() const { return pid_; }
  int wait();   // the exit code, or 128 plus the signal that ended it
  void kill();  // SIGKILL, and waits for the end

 private:
  int pid_ = 0;
  int exitCode_ = -1;
};

// Someone else on the machine: the user and group "nobody". Only root can play them.
inline constexpr int kStranger = 65534;
bool canPlayStranger();
void becomeStranger();  // for good; throws when it cannot
// Runs `body` in a child that has become the stranger, and expects it to end well.
void asStranger(const std::function<void()>& body);

// Runs `body` in a child that has a mount namespace of its own, whose mounts are private: what it
// mounts stays out of the machine's mount table and goes with the child. Expects the child to end
// well. False when this process may not make such a namespace; `body` did not run then.
bool inOwnMountNamespace(const std::function<void()>& body);
// For such a child: shows the tree of `from` at `to` as well, which it makes, and lets nothing be
// written through `to` when `readOnly`. Throws when it cannot.
void bindMount(const std::string& from, const std::string& to, bool readOnly = false);

}  // namespace orn::test
