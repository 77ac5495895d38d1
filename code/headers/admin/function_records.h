// The run state of each function of an index. All records are fit for shared memory.
#pragma once

#include <cstdint>

#include "platform/services/time.h"
#include "platform/services/values.h"

namespace orn {

// What every function has. A function is disabled, in process or in error while the time of that
// name is set.
class KOVAtCtr {
 public:
  void init();  // unsets the five times and keeps the reason

  bool isEnabled() const { return disabledSince_.isReseted(); }
  const KOVTime& get_enabled() const { return disabledSince_; }  // the time it was disabled
  void set_enabled(const KOVTime& disabledSince) { disabledSince_ = disabledSince; }
  void disable() { disabledSince_.refresh(); }
  void enable() { disabledSince_.reset(); }

  bool isInProcess() const { return !inProcess_.isReseted(); }
  const KOVTime& get_inProcess() const { return inProcess_; }
  void set_inProcess(const KOVTime& time) { inProcess_ = time; }
  void start() { inProcess_.refresh(); }
  void clearInProcess() { inProcess_.reset(); }

  // Of the last run that ended well.
  const KOVTime& get_lastStart() const { return lastStart_; }
  const KOVTime& get_lastStop() const { return lastStop_; }
  void set_lastStart(const KOVTime& time) { lastStart_ = time; }
  void set_lastStop(const KOVTime& time) { lastStop_ = time; }
  void stop() { lastStop_.refresh(); }

  bool isInError() const { return !inError_.isReseted(); }
  const KOVTime& get_inError() const { return inError_; }
  const KOVReason& get_reason() const { return reason_; }
  void set_inError(const KOVTime& time) { inError_ = time; }
  void set_reason(const KOVReason& reason) { reason_ = reason; }
  void setError(const KOVReason& reason);
  void clearError() { inError_.reset(); }

  // Puts back what a run may change, as `before` has it: all but the disabled-since time, which is
  // not a run's doing. What a record of a kind adds is for its controller to put back.
  void restoreRun(const KOVAtCtr& before);

  void write(KOVMediaInterface& media) const;
  void read(KOVMediaInterface& media);

 private:
  KOVTime disabledSince_;
  KOVTime inProcess_;
  KOVTime inError_;
  KOVTime lastStart_;
  KOVTime lastStop_;
  KOVReason reason_;
};

// The update. While a run goes on over several passes, the run start is that of its first pass.
class KOVAtUCtr : public KOVAtCtr {
 public:
  void init();

  bool hasRunStart() const { return !runStart_.isReseted(); }
  const KOVTime& get_runStart() const { return runStart_; }
  void set_runStart(const KOVTime& time) { runStart_ = time; }
  void clearRunStart() { runStart_.reset(); }

  void write(KOVMediaInterface& media) const;
  void read(KOVMediaInterface& media);

 private:
  KOVTime runStart_;
};

// The queue, with the number of requests that its last user left in it.
class KOVAtQCtr : public KOVAtCtr {
 public:
  void init();

  std::int32_t get_qsize() const { return qsize_; }
  void set_qsize(std::int32_t size) { qsize_ = size; }

  void write(KOVMediaInterface& media) const;
  void read(KOVMediaInterface& media);

 private:
  std::int32_t qsize_ = 0;
};

// The automatic machine, with the request that it stop.
class KOVAtACtr : public KOVAtCtr {
 public:
  std::int32_t get_stop() const { return stop_; }
  void requestStop() { stop_ = 1; }
  void clearStop() { stop_ = 0; }

  void write(KOVMediaInterface& media) const;
  void read(KOVMediaInterface& media);

 private:
  std::int32_t stop_ = 0;
};

// A periodic function. Its schedule is only kept here; the automatic machine gives it a meaning.
class KOVAtPCtr : public KOVAtCtr {
 public:
  void init();  // resets the schedule only

  const KOVTime& get_startTime() const { return startTime_; }
  std::uint32_t get_threshold() const { return threshold_; }
  std::int32_t get_repeat() const { return repeat_; }
  const KOVTime& get_lastTime() const { return lastTime_; }
  const KOVTime& get_nextTime() const { return nextTime_; }
  const KOVTime& get_pitTime() const { return pitTime_; }  // when the schedule was last changed

  void set_startTime(const KOVTime& time) { startTime_ = time; }
  void set_threshold(std::uint32_t threshold) { threshold_ = threshold; }
  void set_repeat(std::int32_t repeat) { repeat_ = repeat; }
  void set_lastTime(const KOVTime& time) { lastTime_ = time; }
  void set_nextTime(const KOVTime& time) { nextTime_ = time; }
  void set_pitTime(const KOVTime& time) { pitTime_ = time; }

  void write(KOVMediaInterface& media) const;
  void read(KOVMediaInterface& media);

 private:
  KOVTime startTime_;
  std::uint32_t threshold_ = 0;
  std::int32_t repeat_ = 0;
  KOVTime lastTime_;
  KOVTime nextTime_;
  KOVTime pitTime_;
};

// Which function the periodic run that is going on may start.
enum KOVAutoMachineState : std::uint8_t {
  KOVAUTO_NONE = 0,
  KOVAUTO_UPDATE = 1,
  KOVAUTO_REORG = 2,
  KOVAUTO_CLEANUP = 3,
};

// The automatic machine and its four periodic functions.
struct KOVAtAutoMachine {
  void init();

  void write(KOVMediaInterface& media) const;
  void read(KOVMediaInterface& media);

  KOVAtPCtr cleanUp;
  KOVAtACtr machine;
  KOVAtPCtr reorg;
  KOVAtPCtr updateGID;
  KOVAtPCtr update;
  KOVAutoMachineState state = KOVAUTO_NONE;  // means nothing after a restart, so it is not stored
};

}  // namespace orn
