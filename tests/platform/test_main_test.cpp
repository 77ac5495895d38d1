// The main function of the test programs: what a test leaves running ends with it.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>

#include "platform/os/clock.h"
#include "platform/os/process.h"
#include "platform/services/scope_guard.h"
#include "tests/support/basics.h"

namespace orn::test {
namespace {

constexpr char kReportVariable[] = "ORN_TEST_MAIN_REPORT";

pid_t parentOf(pid_t process) {
  std::ifstream status("/proc/" + std::to_string(process) + "/stat");
  std::string line;
  std::getline(status, line);
  pid_t parent = 0;
  const auto end = line.rfind(')');
  if (end != line.npos) std::sscanf(line.c_str() + end + 1, " %*c %d", &parent);
  return parent;
}

// Not a test of its own: the one below runs it in a test program of its own, where it starts a
// program the way the daemon is started, says which, and waits to be killed.
TEST(TestMain, LeavesAProgramRunning) {
  const char* report = std::getenv(kReportVariable);
  if (!report) GTEST_SKIP() << "only run by TestMain.EndsWhatATestLeftRunning";
  OsClNewAsyncProcess sleeper("/bin/sleep");
  sleeper.addArgument("1000");
  ASSERT_EQ(sleeper.start(), 0);
  const std::string written = std::string(report) + ".new";
  std::ofstream(written) << getpid() << ' ' << sleeper.process().pid() << '\n';
  ASSERT_EQ(std::rename(written.c_str(), report), 0);
  for (;;) pause();
}

TEST(TestMain, EndsWhatATestLeftRunning) {
  const TempDirectory directory;
  const std::string report = directory / "report";
  const pid_t program = fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    setenv(kReportVariable, report.c_str(), 1);
    execl("/proc/self/exe", "tests", "--gtest_filter=TestMain.LeavesAProgramRunning", nullptr);
    _exit(127);
  }
  pid_t test = 0;
  pid_t sleeper = 0;
  bool ended = false;
  const ScopeExit cleanUp([&] {
    if (sleeper > 0 && kill(sleeper, 0) == 0) kill(sleeper, SIGKILL);
    if (ended) return;
    kill(program, SIGKILL);
    waitpid(program, nullptr, 0);
  });
  ASSERT_TRUE(os::waitUntil(os::Milliseconds(60'000), [&] {
    std::ifstream in(report);
    return static_cast<bool>(in >> test >> sleeper);
  }));
  // So a test runner that ends a test's descendants, as at a time-out, ends this one too.
  EXPECT_EQ(parentOf(sleeper), program);

  kill(test, SIGKILL);  // as in a crash
  int status = 0;
  ASSERT_EQ(waitpid(program, &status, 0), program);
  ended = true;
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_NE(kill(sleeper, 0), 0) << "the program is still there";
}

}  // namespace
}  // namespace orn::test
