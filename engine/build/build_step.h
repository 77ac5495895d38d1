// The frame of every build routine: its work throws, and its door turns that into a result.
#pragma once

#include <optional>

#include "code/eheaders/build_result.h"
#include "code/eheaders/control_record.h"
#include "code/eheaders/system_control_block.h"

namespace orn {

// Never leaves the routine in which it is thrown.
struct StepFailure {
  ReasonId reason;
  std::uint32_t code = kStepFailed;
};

inline void require(bool condition, ReasonId reason, std::uint32_t code = kStepFailed) {
  if (!condition) throw StepFailure{reason, code};
}

// The data-set functions, each throwing the reason it is given.

inline void openDataSet(SystemCtlBlk& scb, DataSetName name, DataSetMode mode, ReasonId reason) {
  std::uint8_t rc = kRcDone;
  require(dsaopen(scb, name, rc, mode) == kRcDone, reason);
}

// With its control record.
inline void createDataSet(SystemCtlBlk& scb, DataSetName name, ReasonId openReason,
                          ReasonId writeReason) {
  openDataSet(scb, name, DataSetMode::Create, openReason);
  std::uint8_t rc = kRcDone;
  require(dsapctl(scb, name, rc) == kRcDone, writeReason);
}

inline void readControl(SystemCtlBlk& scb, DataSetName name,
                        std::initializer_list<ControlTarget> targets, ReasonId reason) {
  std::uint8_t rc = kRcDone;
  require(dsagctl(scb, name, rc, targets) == kRcDone, reason);
}

inline void updateControl(SystemCtlBlk& scb, DataSetName name,
                          std::initializer_list<ControlValue> values, ReasonId reason) {
  std::uint8_t rc = kRcDone;
  require(dsauctl(scb, name, rc, values) == kRcDone, reason);
}

inline bool tryCloseDataSets(SystemCtlBlk& scb) {
  std::uint8_t rc = kRcDone;
  return dsaclose(scb, rc) == kRcDone;
}

// Runs `work` and then closes the data sets, whatever came of it. Gives the first failure.
template <typename Work>
std::optional<StepFailure> runStep(SystemCtlBlk& scb, ReasonId closeReason, Work&& work) {
  std::optional<StepFailure> failure;
  try {
    work();
  } catch (const StepFailure& thrown) {
    failure = thrown;
  }
  if (!tryCloseDataSets(scb) && !failure) failure = StepFailure{closeReason};
  return failure;
}

inline bool hasUpdateGeneration(const KOVDBAR& access) {
  return access.updateGeneration != kNoGenerationChar;
}

// The primary generation that a reorganisation writes.
inline char otherPrimaryGeneration(const KOVDBAR& access) {
  return access.primaryGeneration == 'A' ? 'B' : 'A';
}

}  // namespace orn
