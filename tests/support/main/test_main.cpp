// The main function of every test program, which sees to it that the programs a test starts end
// with it, however it ends: normally, in a crash, or killed by the test runner at a time-out.
//
// The daemon, the server and the background programs are started as nobody's children, so a
// runner that ends the test and its descendants would miss them. The test program therefore
// splits in two at the start. The test runs in the child. The parent stays behind as the
// subreaper of everything below it, so that every orphan becomes its child: a runner that kills
// the parent's descendants reaches them all, and when the test is over the parent kills what is
// left itself.
#include <dirent.h>
#include <gmock/gmock.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

volatile sig_atomic_t testProcess = 0;

void passOn(int signal) { kill(testProcess, signal); }

std::vector<pid_t> ownChildren() {
  std::vector<pid_t> children;
  DIR* processes = opendir("/proc");
  if (!processes) return children;
  while (const dirent* entry = readdir(processes)) {
    const pid_t process = std::atoi(entry->d_name);
    if (process <= 0) continue;
    // "pid (name) state ppid ...", where the name may hold blanks and parentheses
    std::ifstream status("/proc/" + std::to_string(process) + "/stat");
    std::string line;
    if (!std::getline(status, line) || line.rfind(')') == line.npos) continue;
    char state = 0;
    pid_t parent = 0;
    if (std::sscanf(line.c_str() + line.rfind(')') + 1, " %c %d", &state, &parent) == 2 &&
        parent == getpid()) {
      children.push_back(process);
    }
  }
  closedir(processes);
  return children;
}

// Each killed process may leave orphans of its own, which come to us in turn.
void killWhatIsLeft() {
  for (std::vector<pid_t> children = ownChildren(); !children.empty(); children = ownChildren()) {
    for (const pid_t child : children) kill(child, SIGKILL);
    while (waitpid(-1, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

[[noreturn]] void superviseUntilTheEnd(pid_t test) {
  testProcess = test;
  std::signal(SIGINT, SIG_IGN);  // from a terminal, it reaches the test as well
  std::signal(SIGQUIT, SIG_IGN);
  std::signal(SIGTERM, passOn);
  std::signal(SIGHUP, passOn);

  int status = 0;
  for (;;) {
    const pid_t ended = waitpid(-1, &status, 0);
    if (ended == test || (ended < 0 && errno == ECHILD)) break;
  }
  killWhatIsLeft();
  if (WIFSIGNALED(status)) {
    std::signal(WTERMSIG(status), SIG_DFL);
    raise(WTERMSIG(status));
    _exit(128 + WTERMSIG(status));
  }
  _exit(WEXITSTATUS(status));
}

// Returns in the test's process. Without a subreaper the test runs as it would have.
void splitOffTheTest() {
  if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return;
  const pid_t supervisor = getpid();
  std::fflush(nullptr);
  const pid_t test = fork();
  if (test < 0) {
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    return;
  }
  if (test > 0) superviseUntilTheEnd(test);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != supervisor) _exit(EXIT_FAILURE);  // it was killed before we could notice
}

}  // namespace

int main(int argc, char** argv) {
  splitOffTheTest();
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
