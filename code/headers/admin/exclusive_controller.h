// The protocol of every function that runs only once at a time: all but the search.
#pragma once

#include <memory>

#include "code/headers/admin/function_controller.h"
#include "code/headers/runtime/index_semaphores.h"

namespace orn {

class KOVIndexFileService;
class KOVLockGuard;

// Whether the error only says that the state of the index or of a function turns a run away.
bool isRefusal(Error error);

// A run marks its record as in process and holds a mutex from its start to its end, so all calls
// of one run come from one thread. Only the mutex proves that the run is alive: a mark without it
// was left by a process that died, and the next `check` clears it once the index is active.
//
// When `start`, `stop` or `cancel` fails after the check, the run is over and its mutexes are free.
// Without a run, `stopWithError` only records the error, and `stop` raises the code of the mutex.
// An error that cannot be stored in the admin file still shows for as long as the index is cached.
class ExclusiveCtr : public KOVFktCtr {
 public:
  ~ExclusiveCtr() override;

  void start() override;
  void stop() override;
  void check() override;
  void cancel() override;
  void repair() override;
  int isReady() const override;

  // As last committed.
  void getActiveDB(KOVActiveDB& primary, KOVActiveDB& secondary) const;
  KOVActiveDB getActiveFeatDB() const { return committedInfo().get_feature(); }
  bool isInError() const { return committedRecord().isInError(); }
  // The start of the run that is in process.
  KOVTime get_startTime() const { return committedRecord().get_inProcess(); }
  // Whether a run of any process holds that mutex of the index now.
  bool isHeld(KOV_AT_SEM_MUTEX mutex) const;

 protected:
  // `name` is the name of the class, for the trace.
  ExclusiveCtr(KOVQZEnvironment& environment, KOVAtElementHandler& handler, IndexFunction function,
               KOV_AT_SEM_MUTEX runMutex, const char* name);

  // The steps in which the functions differ. All but the first change the working copy, under the
  // element lock.

  // Raises 1032 while something runs that excludes this function.
  virtual void refuseConflicts() {}
  virtual void markStarted();
  virtual void markSucceeded();
  virtual void markIdle();
  virtual void restoreRecord();
  // The end of `stop`, once the outcome is in the working record.
  virtual void concludeRun(KOVLockGuard& element);
  virtual void takeRunMutex();
  virtual void releaseMutexes();

  // The steps that they share.

  void iCheck();  // the part of `check` that never waits
  // Under the element lock: takes the mutex, and commits the in-process mark.
  void beginRun();
  // Commits the working copy and lets go. `recorded` tells the trace what the commit has made
  // stand, should letting go fail.
  void endRun(const char* recorded);
  // The record to which `cancel` goes back.
  void keepRecord() { beforeRun_ = workingRecord(); }
  // Raises the code of the mutex unless a pass is under way.
  void requireStarted() const;
  void continueRun();
  void adoptRunMutex() { holdsRunMutex_ = true; }
  void refuseIfHeld(KOV_AT_SEM_MUTEX mutex) const;
  // A periodic run keeps out every function but the one it names.
  void refuseIfPeriodicRunIsNot(KOVAutoMachineState allowed) const;
  // Raises 1067, or 1106 for an index type without a module.
  KOVIndexFileService& get_fileService();

  // Gives the run up when the scope of the result is left by an exception.
  auto abandonOnFailure(const char* operation) {
    recorded_ = nullptr;
    return ScopeFailure([this, operation] { abandonRun(operation); });
  }

 private:
  bool hasRun() const { return isStarted() || isContinuing(); }
  void stopWithoutRun();
  void commitError();
  void abandonRun(const char* operation);

  KOV_AT_SEM_MUTEX runMutex_;
  const char* name_;
  bool holdsRunMutex_ = false;
  const char* recorded_ = nullptr;  // by `endRun`, in the operation under way
  KOVAtCtr beforeRun_;
  std::unique_ptr<KOVIndexFileService> fileService_;
};

}  // namespace orn
