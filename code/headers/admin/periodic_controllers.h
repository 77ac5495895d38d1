// The controllers of the four functions that an automatic machine can run on a schedule.
#pragma once

#include "code/headers/admin/exclusive_controller.h"

namespace orn {

// One periodic run at a time wraps a run of the function it stands for:
//
//   start, set_autoMachineState, the function's own run, set_nextStart, set_lastStart, stop
//
// The schedule is only kept; what is due when is for the automatic machine to say.
class KOVPeriodicFktCtr : public ExclusiveCtr {
 public:
  // Lets this controller's function start, which is refused with 1032 until then.
  void set_autoMachineState();

  // During a run, the schedule as it was at the start.
  void get_schedule(KOVTime& start, KOVTime& next, KOVTime& last, std::int32_t& repeat,
                    std::uint32_t& threshold) const;
  // `stop` records both, unless the schedule was changed during the run.
  void set_nextStart(const KOVTime& time) { nextStart_ = time; }
  void set_lastStart(const KOVTime& time) { lastStart_ = time; }

 protected:
  KOVPeriodicFktCtr(KOVQZEnvironment& environment, KOVAtElementHandler& handler,
                    IndexFunction function, KOVAutoMachineState state, const char* name);

  KOVAtPCtr& workingSchedule() const { return static_cast<KOVAtPCtr&>(workingRecord()); }

 private:
  void refuseConflicts() override;
  void markStarted() override;
  void markSucceeded() override;
  void markIdle() override;
  void restoreRecord() override;

  KOVAutoMachineState state_;
  KOVAtPCtr scheduleAtStart_;
  KOVTime nextStart_;
  KOVTime lastStart_;
};

class KOVPCleanCtr final : public KOVPeriodicFktCtr {
 public:
  KOVPCleanCtr(KOVQZEnvironment& environment, KOVAtElementHandler& handler);
};

class KOVPReorgCtr final : public KOVPeriodicFktCtr {
 public:
  KOVPReorgCtr(KOVQZEnvironment& environment, KOVAtElementHandler& handler);
};

class KOVPUpdateCtr final : public KOVPeriodicFktCtr {
 public:
  KOVPUpdateCtr(KOVQZEnvironment& environment, KOVAtElementHandler& handler);
};

class KOVPUpdateGIDCtr final : public KOVPeriodicFktCtr {
 public:
  KOVPUpdateGIDCtr(KOVQZEnvironment& environment, KOVAtElementHandler& handler);

  // Starts the schedule afresh from now.
  void set_pitChanged();
};

}  // namespace orn
