/*
 * Starts real shells and forked children and judges the process classes by what the kernel then
 * reports. The synchronous starter is checked through the exit codes of small scripts, the
 * asynchronous one through wait and session calls. Process handles are checked against a child
 * that hangs until it is killed.
 */
#include "platform/os/process.h"

#include <fcntl.h>
#include <sys/wait.h>

#include <csignal>

#include "tests/support/basics.h"
#include "tests/support/child_process.h"

namespace orn::test {
namespace {

template <typename Start>
Start shell(const std::string& script) {
  Start start("/bin/sh");
  // The null must not end the list, or sh would get -c without its script.
  for (const char* argument : {"-c", static_cast<const char*>(nullptr), script.c_str()}) {
    start.addArgument(argument);
  }
  return start;
}

TEST(ProcessStart, PassesOnNeitherDescriptorsNorIgnoredSignals) {
  // Without O_CLOEXEC a plain fork and exec would pass this on, and test -e would exit with 0.
  const os::Descriptor inheritable(open("/dev/null", O_RDONLY));
  auto check = shell<OsClNewSyncProcess>("test -e /dev/fd/" + std::to_string(inheritable.get()));
  ASSERT_EQ(check.start(), 0);
  EXPECT_EQ(check.exitCode(), 1);

  // Ignored signals stay ignored across exec, so the shell would survive its own kill and exit
  // with 0 instead of 143.
  const auto before = std::signal(SIGTERM, SIG_IGN);
  auto terminated = shell<OsClNewSyncProcess>("kill -TERM $$");
  ASSERT_EQ(terminated.start(), 0);
  EXPECT_EQ(terminated.exitCode(), 128 + SIGTERM);
  std::signal(SIGTERM, before);
}

TEST(ProcessStart, DetachesAndLeavesNoChildToWaitFor) {
  EXPECT_EQ(OsClNewAsyncProcess("sh").start(), ENOENT);

  auto sleeper = shell<OsClNewAsyncProcess>("exec sleep 100");
  ASSERT_EQ(sleeper.start(), 0);
  // With a child still running this would be 0.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_NE(getsid(sleeper.process().pid()), getsid(0));
  EXPECT_TRUE(sleeper.process().kill());
  EXPECT_FALSE(sleeper.process().isAlive());
}

TEST(ProcessIdentity, IsNotThatOfAnotherProcessWithTheSameId) {
  ChildProcess child([](Peer& parent) {
    ASSERT_EQ(OsClProcess::current(), OsClProcess(getpid()));
    parent.notifyAndHang();
  });
  ASSERT_TRUE(child.await());
  const OsClProcess process(child.pid());

  auto words = std::bit_cast<std::array<std::uint32_t, 2>>(process);
  // Same id, different second word: kill() must miss the living child.
  --words[1];
  const auto earlier = std::bit_cast<OsClProcess>(words);
  EXPECT_FALSE(earlier.isAlive());
  EXPECT_FALSE(earlier.kill());

  EXPECT_TRUE(process.isAlive());
  EXPECT_TRUE(process.kill());
  EXPECT_FALSE(process.isAlive());  // although nobody has waited for it yet
}

}  // namespace
}  // namespace orn::test
