/*
 * Forks the test process and runs a function in the child, with a socket pair between the two for
 * signals to go on. The child's outcome travels back as its exit code, which wait() collects once
 * and keeps. Changing the user and changing the mounts build on this, because both alter a whole
 * process and the test itself must stay as it was.
 */
#include "tests/support/child_process.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "platform/os/file.h"

namespace orn::test {
namespace {

[[noreturn]] void runChild(const std::function<void(Peer&)>& body, Peer parent) {
  // Ends the child when its parent dies, so a crashed test leaves no child hanging.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The fork copies the test's record of failures, so a failure from before it must not count as
  // the child's own.
  const bool failedBefore = testing::Test::HasFailure();
  try {
    body(parent);
  } catch (const std::exception& error) {
    ADD_FAILURE() << "in the child: " << error.what();
  }
  std::fflush(nullptr);
  // _exit skips the destructors and exit handlers that the child inherited from the test; it also
  // skips flushing, hence the flush above.
  _exit(testing::Test::HasFailure() && !failedBefore ? 1 : 0);
}

}  // namespace

// Without MSG_NOSIGNAL, a peer that has already ended would kill the sender with SIGPIPE.
void Peer::notify() { send(socket_.get(), "!", 1, MSG_NOSIGNAL); }

bool Peer::await() {
  char mark;
  // Once the other end is closed, recv returns 0 instead of 1, which gives false.
  return TEMP_FAILURE_RETRY(recv(socket_.get(), &mark, 1, 0)) == 1;
}

void Peer::notifyAndHang() {
  notify();
  for (;;) pause();
}

ChildProcess::ChildProcess(const std::function<void(Peer&)>& body) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    throw std::runtime_error("no socket pair");
  }
  os::Descriptor parentEnd(ends[0]);
  os::Descriptor childEnd(ends[1]);
  // Output still buffered at the fork would be written twice, once by each process.
  std::fflush(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("cannot fork");
  if (pid_ == 0) {
    // While the child held a copy of the parent's end, its await() could never notice that the
    // parent had gone.
    parentEnd = {};
    runChild(body, Peer(std::move(childEnd)));
  }
  Peer::operator=(Peer(std::move(parentEnd)));
}

int ChildProcess::wait() {
  int status = 0;
  // exitCode_ is -1 until the child has been collected, and later calls return the stored code. A
  // child ended by SIGKILL, signal 9, gives 137.
  if (exitCode_ < 0 && TEMP_FAILURE_RETRY(waitpid(pid_, &status, 0)) == pid_) {
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return exitCode_;
}

void ChildProcess::kill() {
  // Once the child is collected, its pid may belong to another process, so no signal is sent then.
  if (exitCode_ < 0) ::kill(pid_, SIGKILL);
  wait();
}

bool canPlayStranger() { return geteuid() == 0; }

void becomeStranger() {
  // The groups go first and the user last, since a process that is no longer root may not change
  // its groups. Setting the real, effective and saved ids together leaves no way back.
  if (setgroups(0, nullptr) != 0 || setresgid(kStranger, kStranger, kStranger) != 0 ||
      setresuid(kStranger, kStranger, kStranger) != 0) {
    throw std::runtime_error("cannot become the stranger");
  }
}

void asStranger(const std::function<void()>& body) {
  ChildProcess stranger([&](Peer&) {
    becomeStranger();
    body();
  });
  EXPECT_EQ(stranger.wait(), 0) << "the stranger failed";
}

bool inOwnMountNamespace(const std::function<void()>& body) {
  // Differs from the 0 and 1 of runChild and from the codes above 128 for signals, so it can only
  // mean that body did not run.
  constexpr int kNoNamespace = 77;
  ChildProcess child([&](Peer&) {
    // A new namespace can still share mount events with the old one; making the whole tree private
    // keeps the child's mounts from spreading back.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr)) {
      _exit(kNoNamespace);
    }
    body();
  });
  const int exitCode = child.wait();
  if (exitCode == kNoNamespace) return false;
  EXPECT_EQ(exitCode, 0) << "the child with its own mounts failed";
  return true;
}

void bindMount(const std::string& from, const std::string& to, bool readOnly) {
  if (os::makeDirectories(to) != 0 || mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr)) {
    throw std::runtime_error("cannot mount " + from + " at " + to + ": " + std::strerror(errno));
  }
  // The first bind mount does not apply a read-only flag, so it takes a second call that remounts
  // the bind.
  constexpr unsigned long kReadOnly = MS_REMOUNT | MS_BIND | MS_RDONLY;
  if (readOnly && mount(nullptr, to.c_str(), nullptr, kReadOnly, nullptr) != 0) {
    throw std::runtime_error("cannot make " + to + " read-only: " + std::strerror(errno));
  }
}

}  // namespace orn::test
