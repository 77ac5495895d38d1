// The engine interface of the test module.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "code/headers/indexing/engine_interface.h"

namespace orn::test {

// Writes the least that a module must, and notes the exits it passes.
class BareEngine : public KOVIndexEngineInterface {
 public:
  // Is called in each exit, with its name and its result record.
  std::function<void(std::string_view exit, Pavseqrb& result)> onExit;
  // Is called in the first exit of a reorganisation, with what its first step has left.
  std::function<void(Pavrcpo& control)> onReorgControl;
  std::vector<std::string> exits;

 private:
  void pass(std::string_view exit, Pavseqrb& result);
  void pass(std::string_view exit);
  void create(std::initializer_list<std::string_view> kinds);

  void openFilesExit() override { pass("open"); }
  void startCollectionExit() override { pass("start"); }
  void closeFilesExit() override { pass("close"); }
  void errorExit() override { pass("error"); }
  void endCollectionExit1(Pavseqrb& result, Pavseqrb&) override;
  void endCollectionExit2(Pavseqrb& result, Pavseqrb&) override { pass("end2", result); }
  void endCollectionExit3(Pavseqrb& result, Pavseqrb&) override { pass("end3", result); }
  void endCollectionExit4(Pavseqrb& result, Pavseqrb&) override { pass("end4", result); }
  void endCollectionExit5() override { pass("end5"); }
  void reorgExit1(Pavrcpo& control, ReasonId& reason, Pavalct&) override;
  int reorgCheckExit(Pavrcpo&, ReasonId& reason) override;
  void reorgExit2(Pavseqrb& result, Pavseqrb&, Pavalct&) override { pass("reorg2", result); }
  void reorgExit3(Pavseqrb& result, Pavseqrb&, Pavalct&) override { pass("reorg3", result); }
  void reorgEndExit() override { pass("reorgEnd"); }
};

}  // namespace orn::test
