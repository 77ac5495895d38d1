// The test's side of the library service "recording".
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/documents/document_status.h"
#include "tests/support/basics.h"

namespace orn::test {

struct ReportedStatus {
  std::string id;
  DocumentStatus status{};
  Error reason{};

  bool operator==(const ReportedStatus&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ReportedStatus& reported);

// A document is the file of its name in the folder. The service "files" can read the folder too.
class RecordingLibrary {
 public:
  static constexpr char kService[] = "recording";

  KOVLibraryInfo info(std::string_view service = kService) const;
  const TempDirectory& folder() const { return folder_; }

  void put(std::string_view id, std::string_view text) const { writeFile(folder_ / id, text); }
  void remove(std::string_view id) const;
  // What opening the document answers, until this is called with Available.
  void answer(std::string_view id, DocumentStatus status) const;
  // What reading the document answers in place of its end.
  void breakReading(std::string_view id, DocumentStatus status) const;
  void refuseStatuses(bool refuse) const;
  // The next delivery to the status exit stops before it is taken, until `letGo`. `awaitHeld`
  // returns once it has stopped there, or false after a minute without it.
  void holdNextDelivery() const;
  [[nodiscard]] bool awaitHeld() const;
  void letGo() const;

  // What the status exit has accepted since the last call of either.
  std::vector<Bytes> takeDeliveries() const;
  std::vector<ReportedStatus> takeStatuses() const;

 private:
  TempDirectory folder_;
};

}  // namespace orn::test
