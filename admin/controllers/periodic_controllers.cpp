// The four periodic controllers, which differ only in their record and the function they admit.
#include "code/headers/admin/periodic_controllers.h"

#include "code/headers/admin/element_handler.h"

namespace orn {

KOVPeriodicFktCtr::KOVPeriodicFktCtr(KOVQZEnvironment& environment, KOVAtElementHandler& handler,
                                     IndexFunction function, KOVAutoMachineState state,
                                     const char* name)
    : ExclusiveCtr(environment, handler, function, KOV_AT_MUTEX_PERIODIC, name), state_(state) {}

void KOVPeriodicFktCtr::refuseConflicts() {
  refuseIfHeld(KOV_AT_MUTEX_FUNCTION);
  refuseIfHeld(KOV_AT_MUTEX_PERIODIC);
}

void KOVPeriodicFktCtr::markStarted() {
  ExclusiveCtr::markStarted();
  scheduleAtStart_ = workingSchedule();
}

void KOVPeriodicFktCtr::markSucceeded() {
  ExclusiveCtr::markSucceeded();
  KOVAtPCtr& schedule = workingSchedule();
  if (schedule.get_pitTime() != scheduleAtStart_.get_pitTime()) return;
  schedule.set_lastTime(lastStart_);
  schedule.set_nextTime(nextStart_);
}

void KOVPeriodicFktCtr::markIdle() {
  ExclusiveCtr::markIdle();
  workingInfo().get_auto().state = KOVAUTO_NONE;
}

// The settings of the schedule are not the run's doing, and stay as they are now.
void KOVPeriodicFktCtr::restoreRecord() {
  ExclusiveCtr::restoreRecord();
  workingSchedule().set_lastTime(scheduleAtStart_.get_lastTime());
  workingSchedule().set_nextTime(scheduleAtStart_.get_nextTime());
  workingInfo().get_auto().state = KOVAUTO_NONE;
}

void KOVPeriodicFktCtr::set_autoMachineState() {
  KOVLockGuard element(handler(), kPropagate);
  begin();
  workingInfo().get_auto().state = state_;
  commit();
}

void KOVPeriodicFktCtr::get_schedule(KOVTime& start, KOVTime& next, KOVTime& last,
                                     std::int32_t& repeat, std::uint32_t& threshold) const {
  const KOVAtPCtr& schedule =
      isStarted() ? scheduleAtStart_ : static_cast<const KOVAtPCtr&>(committedRecord());
  start = schedule.get_startTime();
  next = schedule.get_nextTime();
  last = schedule.get_lastTime();
  repeat = schedule.get_repeat();
  threshold = schedule.get_threshold();
}

KOVPCleanCtr::KOVPCleanCtr(KOVQZEnvironment& environment, KOVAtElementHandler& handler)
    : KOVPeriodicFktCtr(environment, handler, IndexFunction::PeriodicCleanUp, KOVAUTO_CLEANUP,
                        "KOVPCleanCtr") {}

KOVPReorgCtr::KOVPReorgCtr(KOVQZEnvironment& environment, KOVAtElementHandler& handler)
    : KOVPeriodicFktCtr(environment, handler, IndexFunction::PeriodicReorg, KOVAUTO_REORG,
                        "KOVPReorgCtr") {}

KOVPUpdateCtr::KOVPUpdateCtr(KOVQZEnvironment& environment, KOVAtElementHandler& handler)
    : KOVPeriodicFktCtr(environment, handler, IndexFunction::PeriodicUpdate, KOVAUTO_UPDATE,
                        "KOVPUpdateCtr") {}

KOVPUpdateGIDCtr::KOVPUpdateGIDCtr(KOVQZEnvironment& environment, KOVAtElementHandler& handler)
    : KOVPeriodicFktCtr(environment, handler, IndexFunction::PeriodicUpdateGID, KOVAUTO_UPDATE,
                        "KOVPUpdateGIDCtr") {}

void KOVPUpdateGIDCtr::set_pitChanged() {
  KOVLockGuard element(handler(), kPropagate);
  begin();
  const KOVTime now = KOVTime::now();
  KOVAtPCtr& schedule = workingSchedule();
  schedule.set_lastTime({});
  schedule.set_nextTime({});
  schedule.set_startTime(now);
  schedule.set_pitTime(now);
  commit();
}

}  // namespace orn
