// The engine interface of the test module.
#include "tests/support/bare_engine.h"

#include "code/eheaders/control_record.h"

namespace orn::test {

// Notes the name before it calls the hook, so a hook that looks at exits finds its own exit as the
// last entry. The hook may change the result, and what it leaves there goes back to the caller of
// the exit.
void BareEngine::pass(std::string_view exit, Pavseqrb& result) {
  exits.emplace_back(exit);
  if (onExit) onExit(exit, result);
}

void BareEngine::pass(std::string_view exit) {
  // These exits have no result to hand back, so whatever the hook writes here is dropped.
  Pavseqrb unused;
  pass(exit, unused);
}

void BareEngine::create(std::initializer_list<std::string_view> kinds) {
  SystemCtlBlk& scb = controlBlock();
  std::uint8_t rc = kRcDone;
  for (const std::string_view kind : kinds) {
    const DataSetName name(targetGeneration(), kind);
    if (dsaopen(scb, name, rc, DataSetMode::Create) != kRcDone ||
        dsapctl(scb, name, rc) != kRcDone) {
      raise(Error::DataSetOpen);
    }
  }
  if (dsaclose(scb, rc) != kRcDone) raise(Error::DataSetClose);
}

void BareEngine::endCollectionExit1(Pavseqrb& result, Pavseqrb&) {
  // An n-gram index gets four data sets and no DOX; any other type gets DOX first, then the same
  // four.
  if (!isNgramIndex(get_indexType())) create({"DOX"});
  create({"DIC", "COX", "CAN", "FIX"});
  pass("end1", result);
}

void BareEngine::reorgExit1(Pavrcpo& control, ReasonId& reason, Pavalct&) {
  create({"DIC", "COX", "CAN", "FIX"});
  if (onReorgControl) onReorgControl(control);
  Pavseqrb result;
  pass("reorg1", result);
  reason = result.reason;
}

int BareEngine::reorgCheckExit(Pavrcpo&, ReasonId& reason) {
  Pavseqrb result;
  pass("check", result);
  // With return code 0 the caller's reason keeps the value it had.
  if (result.returnCode != 0) reason = result.reason;
  return static_cast<int>(result.returnCode);
}

}  // namespace orn::test
