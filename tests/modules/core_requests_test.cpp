// The word module's answer to the core requests that it has no use for.
#include "code/eheaders/engine.h"
#include "code/eheaders/request_area.h"
#include "modules/modules.h"
#include "tests/support/index_directories.h"

namespace orn::test {
namespace {

TEST(ModuleRequests, ThoseWithoutAUseAndAQueryWithoutAPlanAreRefused) {
  registerIndexModules();
  const IndexDirectories directories;
  KOVEngine engine;
  engine.init(1, 0, kLinguisticIndex, KOVIndexID("I"), IndexDirectories::kNumber, nullptr);
  engine.signOnAndAccess({KOVAccessMode::kIndexing});
  for (const char* request : {"GETW", "GETX", "GETY", "GDOC", "QUER", "QUEF"}) {
    EXPECT_EQ(engine.request(request, ReqParms("cat")), 20) << request;
    EXPECT_EQ(engine.requestArea().messageId(), "SR001") << request;
  }
  engine.signOffAndLeave();
}

}  // namespace
}  // namespace orn::test
