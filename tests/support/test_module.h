// An index module with just enough in it for the catalog, the controllers and the pipeline.
#pragma once

#include <string>
#include <vector>

#include "code/headers/admin/index_module.h"

namespace orn::test {

// The one file that the module's file service makes, in the data directory.
inline constexpr char kTestModuleFile[] = "orntest.dat";

// Serves every index type with a file service that logs its calls. Its index object is a
// WordlessIndex. It has no query builder (1106), and ignores core requests; a test that needs more
// derives from it.
class TestModule : public WordIndexModule {
 public:
  virtual ~TestModule() = default;
  IndexModules forAllTypes() const { return {this, this}; }

  std::unique_ptr<KOVIndexFileService> makeFileService(KOVQZEnvironment& environment,
                                                       const KOVIndexInfo& info) const override;
  std::unique_ptr<KOVLingServices> makeLingServices(const KOVLocation&,
                                                    KOVEnumLanguage) const override;
  std::unique_ptr<KOVIndexInterface> makeIndex(KOVQZEnvironment&, const KOVIndexID&,
                                               KOV_PROCESS_TYPE) const override;
  std::unique_ptr<KOVIntQueryBuilder> makeQueryBuilder(KOVSearchScope&, KOVQueryType&, int,
                                                       KOVThesSettings*) const override;
  void kovsr00(SystemCtlBlk&) const override {}
  void kovgdocn(SystemCtlBlk&) const override {}
  void kovbr00(SystemCtlBlk&, std::string_view, int) const override {}
};

IndexModules testModules();

// What the file services of the instance were asked since the last call, by any process: "create",
// "delete", "clear 1 1 1", "drop primary 1", "drop update 2" or "drop feature 1".
std::vector<std::string> takeFileServiceCalls(const KOVLocation& instance);

}  // namespace orn::test
