// Kept sessions, and the files of an index that is cleared or deleted while one of them is in use.
#include <gmock/gmock.h>

#include <filesystem>

#include "code/headers/admin/search_controller.h"
#include "code/headers/indexing/index_factory.h"
#include "code/headers/indexing/index_file_service.h"
#include "code/headers/indexing/search_index.h"
#include "modules/common/module_services.h"
#include "tests/support/sample_index.h"

namespace orn::test {
namespace {

constexpr char kName[] = "KEPT";

// The files that this process has open in `directory`, each with " (deleted)" if it is gone.
std::vector<std::string> openFilesIn(const std::string& directory) {
  std::vector<std::string> targets;
  for (const auto& link : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code closedMeanwhile;
    const std::string target = std::filesystem::read_symlink(link, closedMeanwhile);
    if (!closedMeanwhile && target.starts_with(directory)) targets.push_back(target);
  }
  return targets;
}

class KeptSession : public testing::TestWithParam<KOVIndexType> {
 protected:
  KeptSession() : info_(instance_.infoFor(kName, GetParam())) {
    makeSampleIndex(instance_, kName, GetParam(), 20);
  }

  // A search that gives its session back when `meanwhile` is done.
  void searchWhile(const std::function<void()>& meanwhile) {
    KOVSrchIndex index(instance_.environment(), KOVIndexID(kName), KOV_FOREGROUND);
    index.getSearchController().start();
    std::unique_ptr<SearchSession> session = sessions().take(index);
    meanwhile();
    sessions().keep(std::move(session));
    index.getSearchController().stop();
  }

  KeptSessions& sessions() { return ModuleServices::of(instance_.environment()).sessions; }
  std::string dataDirectory() const {
    return std::filesystem::canonical(info_.get_dataPath().str());
  }
  void dropGenerations() {
    KOVIndexFactory::getIndexFileService(instance_.environment(), info_)->deleteFiles();
  }

  TestInstance instance_{{}, realModules()};
  KOVIndexInfo info_;
};

TEST_P(KeptSession, HoldsTheFilesOfItsIndexUntilTheyAreDropped) {
  searchWhile([] {});
  EXPECT_THAT(openFilesIn(dataDirectory()), testing::Not(testing::IsEmpty()));
  dropGenerations();
  EXPECT_THAT(openFilesIn(dataDirectory()), testing::IsEmpty());
}

TEST_P(KeptSession, ThatWasInUseWhileTheFilesWentIsNotKept) {
  searchWhile([&] { dropGenerations(); });
  EXPECT_THAT(openFilesIn(dataDirectory()), testing::IsEmpty());
}

// The data sets are opened one by one, and a delete may remove those still to come.
TEST_P(KeptSession, ThatCannotOpenEveryDataSetLeavesNoneOpen) {
  for (const char* name : {"orndicp1.dat", "ornfixp1.dat", "orncanu1.dat", "ornfixu1.dat"}) {
    SCOPED_TRACE(name);
    const SavedFiles saved({dataDirectory() + "/"});
    std::filesystem::remove(dataDirectory() + "/" + name);
    KOVSrchIndex index(instance_.environment(), KOVIndexID(kName), KOV_FOREGROUND);
    index.getSearchController().start();
    EXPECT_THROW(sessions().take(index), KOVException);
    index.getSearchController().stop();
    dropGenerations();
    EXPECT_THAT(openFilesIn(dataDirectory()), testing::IsEmpty());
    saved.restore();
  }
}

INSTANTIATE_TEST_SUITE_P(Module, KeptSession, testing::Values(kNgramIndex, kLinguisticIndex));

}  // namespace
}  // namespace orn::test
