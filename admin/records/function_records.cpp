// The run state of each function of an index, and its order on a medium.
#include "code/headers/admin/function_records.h"

namespace orn {

void KOVAtCtr::init() {
  for (KOVTime* time : {&disabledSince_, &inProcess_, &inError_, &lastStart_, &lastStop_}) {
    time->init();
  }
}

void KOVAtCtr::setError(const KOVReason& reason) {
  inError_.refresh();
  reason_ = reason;
}

void KOVAtCtr::restoreRun(const KOVAtCtr& before) {
  inProcess_ = before.inProcess_;
  inError_ = before.inError_;
  lastStart_ = before.lastStart_;
  lastStop_ = before.lastStop_;
  reason_ = before.reason_;
}

void KOVAtCtr::write(KOVMediaInterface& media) const {
  disabledSince_.write(media);
  inProcess_.write(media);
  inError_.write(media);
  lastStart_.write(media);
  lastStop_.write(media);
  reason_.write(media);
}

void KOVAtCtr::read(KOVMediaInterface& media) {
  disabledSince_.read(media);
  inProcess_.read(media);
  inError_.read(media);
  lastStart_.read(media);
  lastStop_.read(media);
  reason_.read(media);
}

void KOVAtUCtr::init() {
  KOVAtCtr::init();
  clearRunStart();
}

void KOVAtUCtr::write(KOVMediaInterface& media) const {
  KOVAtCtr::write(media);
  runStart_.write(media);
}

void KOVAtUCtr::read(KOVMediaInterface& media) {
  KOVAtCtr::read(media);
  runStart_.read(media);
}

void KOVAtQCtr::init() {
  KOVAtCtr::init();
  qsize_ = 0;
}

void KOVAtQCtr::write(KOVMediaInterface& media) const {
  KOVAtCtr::write(media);
  media.put(qsize_);
}

void KOVAtQCtr::read(KOVMediaInterface& media) {
  KOVAtCtr::read(media);
  media.get(qsize_);
}

void KOVAtACtr::write(KOVMediaInterface& media) const {
  KOVAtCtr::write(media);
  media.put(stop_);
}

void KOVAtACtr::read(KOVMediaInterface& media) {
  KOVAtCtr::read(media);
  media.get(stop_);
}

void KOVAtPCtr::init() {
  for (KOVTime* time : {&startTime_, &lastTime_, &nextTime_, &pitTime_}) time->init();
  threshold_ = 0;
  repeat_ = 0;
}

void KOVAtPCtr::write(KOVMediaInterface& media) const {
  KOVAtCtr::write(media);
  startTime_.write(media);
  lastTime_.write(media);
  nextTime_.write(media);
  pitTime_.write(media);
  media.put(repeat_);
  media.put(threshold_);
}

void KOVAtPCtr::read(KOVMediaInterface& media) {
  KOVAtCtr::read(media);
  startTime_.read(media);
  lastTime_.read(media);
  nextTime_.read(media);
  pitTime_.read(media);
  media.get(repeat_);
  media.get(threshold_);
}

void KOVAtAutoMachine::init() {
  for (KOVAtPCtr* periodic : {&cleanUp, &reorg, &updateGID, &update}) periodic->init();
  machine.clearStop();
  state = KOVAUTO_NONE;
}

void KOVAtAutoMachine::write(KOVMediaInterface& media) const {
  cleanUp.write(media);
  machine.write(media);
  reorg.write(media);
  updateGID.write(media);
  update.write(media);
}

void KOVAtAutoMachine::read(KOVMediaInterface& media) {
  cleanUp.read(media);
  machine.read(media);
  reorg.read(media);
  updateGID.read(media);
  update.read(media);
}

}  // namespace orn
