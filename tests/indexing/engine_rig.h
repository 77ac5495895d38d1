// Drives an engine interface on a real index, without queue, library or controllers.
#pragma once

#include <functional>

#include "tests/indexing/stored_index.h"
#include "tests/support/bare_engine.h"
#include "tests/support/instance.h"

namespace orn::test {

// "d00042": ids that ascend with their numbers.
std::string idOf(std::uint32_t number);

class EngineRig {
 public:
  using Counts = std::pair<std::uint32_t, std::uint32_t>;  // primary, update

  explicit EngineRig(KOVIndexType type = kDefaultIndexType);

  void initEngine();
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
