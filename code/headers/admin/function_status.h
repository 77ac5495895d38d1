// A caller's view of the run state of one function.
#pragma once

#include "code/headers/admin/function_records.h"

namespace orn {

// The functions that a client can ask about.
enum KOVEnumFctCode : int {
  KOVFCT_SEARCH = 1,
  KOVFCT_QUEUE = 2,
  KOVFCT_UPDATE = 3,
  KOVFCT_REORG = 4,
  KOVFCT_CLEANUP = 5,
};

// Reads and changes a record that it does not own, and remembers what it changed. A copy refers to
// the same record and has the same marks.
class KOVFunctionStatus {
 public:
  explicit KOVFunctionStatus(KOVAtCtr& record) : record_(&record) {}

  bool isEnabled() const { return record_->isEnabled(); }
  bool isInProcess() const { return record_->isInProcess(); }
  bool isInError() const { return record_->isInError(); }
  const KOVTime& get_startTime() const { return record_->get_inProcess(); }  // reset when idle
  const KOVTime& get_lastStartTime() const { return record_->get_lastStart(); }
  const KOVTime& get_lastStopTime() const { return record_->get_lastStop(); }
  const KOVReason& get_error() const { return record_->get_reason(); }

  void disable();
  void enable();
  void resetError();

  // Carries the changed fields, and only those, into another record. False when there are none.
  bool applyChanges(KOVAtCtr& target) const;
  void clearChanges() { changes_ = 0; }

 private:
  enum Change : std::uint32_t { kEnabledChanged = 1, kErrorReset = 2 };

  KOVAtCtr* record_;
  std::uint32_t changes_ = 0;
};

}  // namespace orn
