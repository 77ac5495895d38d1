// The gate and bookkeeper of one function of one index.
#pragma once

#include "code/headers/admin/admin_records.h"

namespace orn {

class KOVAtElementHandler;
class KOVAtElementSemHandler;
class KOVQZEnvironment;

// A function runs between `start` and one of `stop`, `stopWithError` and `cancel`. Controllers are
// made by the index's proxy and live as long as it does.
class KOVFktCtr {
 public:
  KOVFktCtr(const KOVFktCtr&) = delete;
  KOVFktCtr& operator=(const KOVFktCtr&) = delete;
  virtual ~KOVFktCtr() = default;

  // Raises what `check` raises, and then has changed nothing.
  virtual void start() = 0;
  virtual void stop() = 0;
  // Both raise 1040, 1022 or 1044 unless the index is active.
  virtual void disable();
  virtual void enable();
  virtual void stopWithError(const KOVReason& reason);
  // Raises when the function may not start now.
  virtual void check() = 0;
  // Ends the run as if it had not been started. Does nothing when there is none.
  virtual void cancel() = 0;
  // Clears the in-process marks of runs whose process has ended.
  virtual void repair() = 0;
  // Looks at the function's own record only: 0, or it raises 1030 (disabled), 1032 (in process)
  // or 1031 (in error).
  virtual int isReady() const = 0;

  bool isStarted() const { return has(kStarted); }
  bool isContinuing() const { return has(kContinuing); }

 protected:
  enum Flag : std::uint32_t {
    kStarted = 1,
    kError = 2,       // the run is being stopped with an error
    kContinuing = 4,  // a pass has ended, and the run goes on
  };

  KOVFktCtr(KOVQZEnvironment& environment, KOVAtElementHandler& handler, IndexFunction function)
      : environment_(environment), handler_(handler), function_(function) {}

  bool has(Flag flag) const { return (flags_ & flag) != 0; }
  void addFlag(Flag flag) { flags_ |= flag; }
  void clearFlags() { flags_ = 0; }
  const KOVReason& reason() const { return reason_; }

  KOVQZEnvironment& environment() const { return environment_; }
  KOVAtElementHandler& handler() const { return handler_; }
  KOVAtElementSemHandler& semaphores() const;
  const KOVAtIndexInfo& committedInfo() const;
  const KOVAtCtr& committedRecord() const { return committedInfo().record(function_); }

  // Under the element lock.
  void begin();
  KOVAtIndexInfo& workingInfo() const;
  KOVAtCtr& workingRecord() const { return workingInfo().record(function_); }
  virtual void commit();  // raises unless the index is active

 private:
  KOVQZEnvironment& environment_;
  KOVAtElementHandler& handler_;
  IndexFunction function_;
  std::uint32_t flags_ = 0;
  KOVReason reason_;
};

}  // namespace orn
