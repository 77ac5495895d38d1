// The controller of the searches of an index.
#pragma once

#include "code/headers/admin/function_controller.h"

namespace orn {

// Tells one content of an index from any other, which the selectors alone cannot: they come round.
struct ContentStamp {
  GenerationSelectors selectors;
  KOVTime lastUpdate;
  KOVTime lastReorg;

  bool operator==(const ContentStamp&) const = default;
};

// Any number of searches run at once. Each is counted as a reader of the generations that were
// active at its start, whose files stay until it stops or its proxy goes. Starting and stopping
// take no lock, wait for nobody and touch no file.
class KOVSearchCtr final : public KOVFktCtr {
 public:
  KOVSearchCtr(KOVQZEnvironment& environment, KOVAtElementHandler& handler);

  void start() override;
  // Raises 1035 when no search was ever started, and 1054 to 1057 when it has been stopped.
  // `stopWithError` does the same and records nothing.
  void stop() override;
  // Raises 1030 (disabled), 1031 (in error), 1036 (no documents yet) or 1029 (a writer holds the
  // index's resource).
  void check() override;
  void cancel() override;
  void repair() override {}
  int isReady() const override;

  // What the search reads; when none is started, what is active now.
  void getActiveDB(KOVActiveDB& primary, KOVActiveDB& secondary) const;
  KOVActiveDB getActiveFeatDB() const { return contentStamp().selectors.feature; }
  ContentStamp contentStamp() const;

  // Counts the reader of the captured generations down.
  void resetSem();

 private:
  ContentStamp committedStamp() const;
  bool becomeReaderOf(const ContentStamp& content);
  void countUp(GenerationSelectors selectors);
  void countDown(GenerationSelectors selectors);

  ContentStamp captured_;
};

}  // namespace orn
