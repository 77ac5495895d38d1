// A real instance in a temporary directory, with the real daemon.
#pragma once

#include "code/headers/admin/entry_proxy.h"
#include "code/headers/admin/environment.h"
#include "code/headers/admin/index_catalog.h"
#include "tests/support/basics.h"
#include "tests/support/child_process.h"
#include "tests/support/test_module.h"

namespace orn::test {

// Lays the instance out, starts it, and attaches the environment of this process, so there is one
// at a time. A ChildProcess can use it as it stands. Nothing of it outlives the test, even one that
// crashes.
//
// Shorten ORN_TIME_SCALE only around the call that pauses: it also shortens the ten seconds that
// the daemon has to answer when an index is first used.
class TestInstance {
 public:
  // `daemonSettings` are lines for the settings file, such as "MaxMtEntries = 3".
  explicit TestInstance(std::string_view daemonSettings = {},
                        const IndexModules& modules = testModules());
  TestInstance(const TestInstance&) = delete;
  ~TestInstance();

  KOVLocation location() const { return directory_.location(); }
  std::string operator/(std::string_view name) const { return directory_ / name; }
  const KOVSettings& settings() const { return settings_; }
  // New objects after every start.
  KOVQZEnvironment& environment() const;
  KOVIndexCatalog& catalog() const { return environment().get_catalog(); }
  KOVShTablesContainer& tables() const { return catalog().get_tables(); }

  // An index with the directories NAME/data/ and NAME/scratch/ below the instance.
  KOVIndexInfo infoFor(std::string_view name, KOVIndexType type = kDefaultIndexType) const;
  KOVIndexInfo createIndex(std::string_view name, KOVIndexType type = kDefaultIndexType) const;
  void createIndex(const KOVIndexInfo& info, const KOVLibraryInfo& library = {}) const;
  void deleteIndex(std::string_view name) const;  // with a short pause
  // Raises 1015 or 1017 where the catalog answers 1 or 2.
  std::unique_ptr<KOVIndexCatalogEntryProxy> open(std::string_view name,
                                                  KOV_PROCESS_TYPE type = KOV_FOREGROUND) const;
  std::vector<std::string> indexNames() const;
  std::vector<std::string> fileServiceCalls() const { return takeFileServiceCalls(location()); }

  // Detaches this process, which must have no index open, and kills the daemon and every other
  // process that has one open.
  void kill();
  void start();
  void restart();  // both

 private:
  void killProcesses() const;

  TempDirectory directory_;
  KOVSettings settings_;
  IndexModules modulesBefore_;
  ChildProcess undertaker_;
};

// Lets the fixed pauses of suspend, delete and stop pass in some milliseconds.
struct ShortPauses : ScopedVariable {
  ShortPauses() : ScopedVariable("ORN_TIME_SCALE", "0.005") {}
};

}  // namespace orn::test
