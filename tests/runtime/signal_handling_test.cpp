// Signals in tasks with and without handlers. Each case runs in a process of its own.
#include "code/headers/runtime/signal_handling.h"

#include <gmock/gmock.h>
#include <sys/resource.h>

#include <csignal>
#include <thread>

#include "platform/services/trace.h"
#include "tests/support/basics.h"
#include "tests/support/child_process.h"

namespace orn::test {
namespace {

// Runs body in a child that leaves no core file, and returns its exit code. Death by signal n
// shows as 128 + n.
int exitCodeOf(const std::function<void()>& body) {
  ChildProcess child([&](Peer&) {
    const rlimit noCoreFile = {};
    setrlimit(RLIMIT_CORE, &noCoreFile);
    body();
  });
  return child.wait();
}

// Global, because the user functions capture nothing and because locals changed after setjmp() may
// lose their value in the jump. Each child changes its own copy.
std::vector<int> events;

struct RecordedExit final : ExitHandling {
  void doExitHandling() override { events.push_back(0); }
};

TEST(Signals, EndTheProcessAfterTheUserFunction) {
  const TempDirectory directory;
  const ScopedVariable trace("ORN_TRACE", directory / "trace");
  // The three requests to stop end with 0, the faults with 128 plus their number: SIGSEGV is 11,
  // hence 139.
  const std::pair<int, int> cases[] = {{SIGTERM, 0},  {SIGINT, 0},   {SIGQUIT, 0},  {SIGSEGV, 139},
                                       {SIGFPE, 136}, {SIGILL, 132}, {SIGABRT, 134}};
  for (const auto& c : cases) {
    const int exitCode = exitCodeOf([&] {
      KOVTrace::init();
      KOVIntHandlerWrapper wrapper;
      wrapper.init();
      wrapper.set_userFunction([](int signal) {
        // The dot ends the number, so that a shorter number is not found inside a longer one.
        KOVTrace::write(TraceLevel::Note, "test", "user " + std::to_string(signal) + '.');
      });
      std::raise(c.first);
      // Reached only if the signal did not end the process.
      _exit(99);
    });
    EXPECT_EQ(exitCode, c.second);
    EXPECT_THAT(asText(readFile(directory / "trace")),
                testing::HasSubstr("user " + std::to_string(c.first) + '.'));
  }
  // SIGQUIT, number 3, is not the last case, so the trace file keeps the lines of earlier
  // children.
  EXPECT_THAT(asText(readFile(directory / "trace")),
              testing::HasSubstr("interrupt occured - signal, signalID: SIGBREAK 3"));
}

TEST(Signals, JumpBackAfterExitHandlingAsOftenAsTheyCome) {
  const int exitCode = exitCodeOf([] {
    RecordedExit environment;
    KOVQZIntHandlerWrapper wrapper;
    wrapper.init();
    wrapper.reg(environment);
    wrapper.set_userFunction([](int signal) { events.push_back(signal); });
    std::jmp_buf location;
    // Gives 0 at first and -1 after a jump. The first signal records 0 and 11 and jumps back. The
    // exit handling is then deregistered, so the second signal adds only 11, and with three events
    // no further one is raised.
    if (setjmp(location) == -1) wrapper.dereg();
    wrapper.set_jumpLocation(location);
    if (events.size() < 3) std::raise(SIGSEGV);
    EXPECT_THAT(events, testing::ElementsAre(0, SIGSEGV, SIGSEGV));
    // Failed checks in the child reach the parent through the exit code.
    _exit(testing::Test::HasFailure() ? 1 : 42);
  });
  EXPECT_EQ(exitCode, 42);
}

TEST(Signals, InATaskWithoutHandlersOnlyFaultsHaveAnEffect) {
  const int exitCode = exitCodeOf([] {
    KOVIntHandlerWrapper wrapper;
    wrapper.init();
    wrapper.set_userFunction([](int) { _exit(99); });
    // raise() signals the calling thread, and this one has no wrapper. SIGTERM passes without
    // effect, and SIGILL ends the process without the main thread's user function, which would
    // give 99.
    std::thread([] {
      std::raise(SIGTERM);
      std::raise(SIGILL);
    }).join();
  });
  EXPECT_EQ(exitCode, 128 + SIGILL);
}

TEST(Signals, TheDefaultActionReturnsWithTheLastHandler) {
  const auto comeAndGo = [] { KOVIntHandlerWrapper().init(); };
  const int whileOneIsLeft = exitCodeOf([&] {
    KOVIntHandlerWrapper wrapper;
    wrapper.init();
    wrapper.set_userFunction([](int) { _exit(42); });
    // The wrapper of another task comes and goes, but one is left here, so the handler still runs.
    std::thread(comeAndGo).join();
    std::raise(SIGTERM);
  });
  EXPECT_EQ(whileOneIsLeft, 42);

  const int afterTheLast = exitCodeOf([&] {
    comeAndGo();
    // No wrapper is left, so the default action ends the process with 128 + 15.
    std::raise(SIGTERM);
  });
  EXPECT_EQ(afterTheLast, 128 + SIGTERM);
}

}  // namespace
}  // namespace orn::test
