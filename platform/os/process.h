// Processes: telling them apart, starting and killing them, and their environment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orn {

// Both are remembered, and cost no system call.
int osCurrentProcessId();
int osCurrentThreadId();

// One process, never mistaken for a later one with the same id. Fit for shared memory.
class OsClProcess {
 public:
  OsClProcess() = default;        // no process
  explicit OsClProcess(int pid);  // the process that has this id now
  static OsClProcess current();   // costs no system call after the first

  int pid() const { return pid_; }
  // Reads /proc, some 10 µs. A process counts as ended once all its threads have.
  bool isAlive() const;
  // False when the process is gone.
  bool signal(int number) const;
  // Sends SIGKILL and waits a few seconds at most for the end. False when it was gone before.
  bool kill() const;

  bool operator==(const OsClProcess&) const = default;

 private:
  std::int32_t pid_ = 0;
  std::uint32_t startTicks_ = 0;
};

// The start of a program. It gets default signal handling, no input, and of the starter's
// descriptors only standard output and standard error.
class OsClNewProcessABase {
 public:
  virtual ~OsClNewProcessABase() = default;

  const std::string& programName() const { return arguments_.front(); }
  void addArgument(const char* argument);  // null adds nothing
  void enableTrace() { traced_ = true; }   // the command line goes to standard error

  // 0, or the errno value with which the program could not be started.
  [[nodiscard]] virtual int start() = 0;

 protected:
  // `path` is the program's file; PATH is not searched.
  explicit OsClNewProcessABase(std::string path) : arguments_{std::move(path)} {}
  int launch(bool detached, int& pid) const;

 private:
  std::vector<std::string> arguments_;
  bool traced_ = false;
};

// Returns once the program runs, in a session of its own and as nobody's child here.
class OsClNewAsyncProcess : public OsClNewProcessABase {
 public:
  explicit OsClNewAsyncProcess(std::string path) : OsClNewProcessABase(std::move(path)) {}
  int start() override;
  const OsClProcess& process() const { return process_; }

 private:
  OsClProcess process_;
};

// Returns once the program has ended.
class OsClNewSyncProcess : public OsClNewProcessABase {
 public:
  explicit OsClNewSyncProcess(std::string path) : OsClNewProcessABase(std::move(path)) {}
  int start() override;
  int exitCode() const { return exitCode_; }  // 128 plus the signal when one ended it

 private:
  int exitCode_ = 0;
};

class OsClEnvironmentVariableABase {
 public:
  explicit OsClEnvironmentVariableABase(const char* name);

  bool hasValue() const { return !value_.empty(); }
  bool hasValueEnabled() const;  // "1", "on", "yes" or "true", in any case
  const std::string& value() const { return value_; }

 private:
  std::string value_;
};

namespace os {

// From now on standard output and standard error are appended to the file. 0 or an errno value.
[[nodiscard]] int redirectOutput(const std::string& path);

}  // namespace os
}  // namespace orn
