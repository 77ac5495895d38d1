// The test's side of the library service "recording".
#include "tests/support/recording_library.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/file.h"
#include "platform/services/buffer.h"

namespace orn::test {

// Prints the enums as numbers, so that a failed comparison shows readable values.
std::ostream& operator<<(std::ostream& out, const ReportedStatus& reported) {
  return out << reported.id << ' ' << static_cast<int>(reported.status) << ' '
             << static_cast<int>(reported.reason);
}

// The folder's path is the library id, which openLibrary in recording.cpp uses as the place of the
// documents and steering files.
KOVLibraryInfo RecordingLibrary::info(std::string_view service) const {
  KOVLibraryInfo info;
  info.set_id(KOVLibID(folder_.path()));
  info.set_serverLS(KOVLibraryService(service));
  info.set_clientLS(KOVLibraryService(service));
  return info;
}

void RecordingLibrary::remove(std::string_view id) const { os::removeFile(folder_ / id); }

void RecordingLibrary::answer(std::string_view id, DocumentStatus status) const {
  // Available is written as 0, since openDocument takes a 0 in ".answer" as leave to open the file
  // as usual.
  const int number = status == DocumentStatus::Available ? 0 : static_cast<int>(status);
  put(std::string(id) + ".answer", std::to_string(number));
}

void RecordingLibrary::breakReading(std::string_view id, DocumentStatus status) const {
  put(std::string(id) + ".breaks", std::to_string(static_cast<int>(status)));
}

// The presence of the file is what counts, not its content.
void RecordingLibrary::refuseStatuses(bool refuse) const {
  if (refuse) {
    put(".refuse", "");
  } else {
    remove(".refuse");
  }
}

// The pipes are made anew, as mkfifo fails on a name that exists. ".hold" comes last, so that a
// delivery which finds it finds both pipes too.
void RecordingLibrary::holdNextDelivery() const {
  for (const char* pipe : {".held", ".go"}) {
    remove(pipe);
    EXPECT_EQ(mkfifo((folder_ / pipe).c_str(), 0600), 0) << pipe;
  }
  put(".hold", "");
}

// A pipe that no writer has opened yet is not at its end: the poll waits for the delivery.
bool RecordingLibrary::awaitHeld() const {
  // Without O_NONBLOCK this open would itself wait for the delivery, and the time limit of the
  // poll would not apply.
  const int held = open((folder_ / ".held").c_str(), O_RDONLY | O_NONBLOCK);
  if (held < 0) return false;
  pollfd arrival{held, POLLIN, 0};
  // The delivery closes its end without writing, and poll reports that hang-up although just
  // POLLIN was asked for.
  const bool arrived = TEMP_FAILURE_RETRY(poll(&arrival, 1, 60'000)) > 0;
  close(held);
  return arrived;
}

// The open waits until the delivery reads from ".go", and the close then gives it the end of the
// pipe that it waits for.
void RecordingLibrary::letGo() const { close(open((folder_ / ".go").c_str(), O_WRONLY)); }

// Reading removes the file, so a delivery is returned once, be it from here or through
// takeStatuses. No file means no deliveries.
std::vector<Bytes> RecordingLibrary::takeDeliveries() const {
  if (!os::exists(folder_ / ".deliveries")) return {};
  const Bytes file = readFile(folder_ / ".deliveries");
  remove(".deliveries");
  std::vector<Bytes> deliveries;
  for (ByteReader in(file); !in.atEnd();) {
    deliveries.push_back(copyOf(in.bytes(in.le<std::uint32_t>())));
  }
  return deliveries;
}

// An id starts a new entry, and a status or reason goes to the latest one, so this relies on the
// id coming first. What a delivery leaves out stays zero.
std::vector<ReportedStatus> RecordingLibrary::takeStatuses() const {
  std::vector<ReportedStatus> statuses;
  for (const Bytes& delivery : takeDeliveries()) {
    for (KOVNormalBuffer in(delivery); !in.atEnd();) {
      const KOVDsCharItem item(in);
      const ByteView body = asBytes(item.view());
      if (item.codePoint == Item::DocumentId) {
        statuses.push_back({std::string(item.view())});
      } else if (item.codePoint == Item::DocumentStatus) {
        statuses.back().status = static_cast<DocumentStatus>(loadBE<std::uint16_t>(body, 0));
      } else if (item.codePoint == Item::Reason) {
        statuses.back().reason = static_cast<Error>(loadBE<std::uint32_t>(body, 0));
      }
    }
  }
  return statuses;
}

}  // namespace orn::test
