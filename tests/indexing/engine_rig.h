// Drives an engine interface on a real index, without queue, library or controllers.
#pragma once

#include <functional>

#include "code/headers/indexing/engine_interface.h"
#include "tests/indexing/stored_index.h"
#include "tests/support/instance.h"

namespace orn::test {

// Writes the least that a module must, and notes the exits it passes.
class BareEngine : public KOVIndexEngineInterface {
 public:
  // Is called in each exit, with its name and its result record.
  std::function<void(std::string_view exit, Pavseqrb& result)> onExit;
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

// "d00042": ids that ascend with their numbers.
std::string idOf(std::uint32_t number);

class EngineRig {
 public:
  using Counts = std::pair<std::uint32_t, std::uint32_t>;  // primary, update

  explicit EngineRig(KOVIndexType type = kDefaultIndexType);

  // Both switch generations when they succeed.
  Counts collect(const std::function<void()>& documents);
  Counts reorganise();

  // Within `collect`.
  void add(std::string_view id, std::uint32_t words = 1);
  void add(const Numbers& ids);
  void cancel(std::string_view id);
  void remove(const Numbers& ids);

  StoredIndex stored() const {
    return StoredIndex(info_.get_indexID(), proxy_->get_position(), generations);
  }
  std::string dataFile(std::string_view name) const { return info_.get_dataPath() + name; }
  std::string workFile(std::string_view logicalName);  // while a run is on
  std::vector<std::string> workFiles() const;          // that runs have left

 private:
  void initEngine();

  TestInstance instance_;
  KOVIndexInfo info_;
  std::unique_ptr<KOVIndexCatalogEntryProxy> proxy_;

 public:
  Generations generations;
  BareEngine engine;
};

// The error that stands for a reason id.
inline int errorFor(std::string_view reason) { return static_cast<int>(reasexc::getExcID(reason)); }

}  // namespace orn::test
