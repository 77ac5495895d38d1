// The test module and its logging file service.
#include "tests/support/test_module.h"

#include <cstdio>
#include <fstream>

#include "code/headers/admin/environment.h"
#include "code/headers/indexing/index_file_service.h"
#include "platform/os/file.h"
#include "tests/support/wordless_index.h"

namespace orn::test {
namespace {

// Supplies the parts that a test index needs from its module: a file service that notes its calls
// in a log file of the instance, plain linguistic services and a WordlessIndex. The file service
// appends a line to the log before it acts, and takeFileServiceCalls reads the log and removes it.
// The two sides share nothing but that file, so calls made in another process reach the test as
// well.
constexpr char kLogName[] = "file-service.log";

class LoggingFileService final : public KOVIndexFileService {
 public:
  LoggingFileService(const KOVIndexInfo& info, const KOVLocation& instance)
      : KOVIndexFileService(info), logPath_(instance + kLogName) {}

  void createFiles() override {
    // Logged before the file is touched, so a create that fails is in the log too.
    log("create");
    if (os::replaceFile(file(), {}) != 0) raise(Error::FileCreate, file());
  }
  void deleteFiles() override {
    log("delete");
    os::removeFile(file());
  }
  // The clear is noted and nothing more: the data file stays as it is.
  void clearFiles(KOVActiveDB primary, KOVActiveDB update, KOVActiveDB feature) override {
    log("clear", {primary, update, feature});
  }
  void dropPrimaryGeneration(KOVActiveDB generation) override { log("drop primary", {generation}); }
  void dropUpdateGeneration(KOVActiveDB generation) override { log("drop update", {generation}); }
  void dropFeatureGeneration(KOVActiveDB generation) override { log("drop feature", {generation}); }

 private:
  std::string file() const { return get_info().get_dataPath() + kTestModuleFile; }

  void log(std::string line, std::initializer_list<int> generations = {}) const {
    for (const int generation : generations) line += ' ' + std::to_string(generation);
    // The stream is a temporary that opens the log for appending and closes it at the end of the
    // statement. The line is therefore written out before the call returns, and a reader in
    // another process can find it.
    std::ofstream(logPath_, std::ios::app) << line << '\n';
  }

  std::string logPath_;
};

}  // namespace

std::unique_ptr<KOVIndexFileService> TestModule::makeFileService(KOVQZEnvironment& environment,
                                                                 const KOVIndexInfo& info) const {
  return std::make_unique<LoggingFileService>(info, environment.get_location());
}

std::unique_ptr<KOVLingServices> TestModule::makeLingServices(const KOVLocation&,
                                                              KOVEnumLanguage) const {
  return std::make_unique<KOVLingServices>();
}

std::unique_ptr<KOVIndexInterface> TestModule::makeIndex(KOVQZEnvironment& environment,
                                                         const KOVIndexID& id,
                                                         KOV_PROCESS_TYPE type) const {
  return std::make_unique<WordlessIndex>(environment, id, type);
}

std::unique_ptr<KOVIntQueryBuilder> TestModule::makeQueryBuilder(KOVSearchScope&, KOVQueryType&,
                                                                 int, KOVThesSettings*) const {
  raise(Error::UnknownIndexType);
}

IndexModules testModules() {
  // Static because the result of forAllTypes holds pointers to this module, which must outlive the
  // call.
  static const TestModule module;
  return module.forAllTypes();
}

std::vector<std::string> takeFileServiceCalls(const KOVLocation& instance) {
  std::vector<std::string> calls;
  std::ifstream log(instance + kLogName);
  for (std::string line; std::getline(log, line);) calls.push_back(line);
  // Without the removal the next call would return these lines again. When there is no log, the
  // loop above reads nothing and the result is empty.
  std::remove((instance + kLogName).c_str());
  return calls;
}

}  // namespace orn::test
