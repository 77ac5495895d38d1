// The queue file, through all that scheduling and an update do with it. An input is the file.
#include "indexing/queue/scheduled_requests.h"
#include "tests/fuzz/target.h"

namespace orn::test {
namespace {

constexpr std::string_view kNewest = "the newest request";

class Queue : public FuzzTarget {
 public:
  std::vector<Bytes> seeds() override {
    opened(/*keep=*/false);
    std::vector<Bytes> seeds = {readFile(path_)};
    for (const bool closes : {true, true, false}) {
      KOVScheduledRequests queue = opened();
      queue.schedule({{KOVDocumentID("one"), DocumentAction::AddOrReplace},
                      {KOVDocumentID("group\\two"), DocumentAction::Delete},
                      {KOVDocumentID("one"), DocumentAction::Delete}});
      if (closes) queue.endSchedule();
      seeds.push_back(readFile(path_));
    }
    return seeds;
  }

  bool run(ByteView input) override {
    writeFile(path_, input);
    const bool seemsSound = succeeds([&] { opened().read(); });
    return succeeds([&] {
      scheduleOne();
      const bool handedOut = perform(/*most=*/2);
      require(handedOut || !seemsSound, "a queue that reads without error loses no new request");
      perform(SIZE_MAX);
    });
  }

 private:
  KOVScheduledRequests opened(bool keep = true) const {
    KOVScheduledRequests queue(location_, location_);
    queue.init(kQueueFileName, keep);
    return queue;
  }

  void scheduleOne() const {
    KOVScheduledRequests queue = opened();
    queue.schedule({{KOVDocumentID(kNewest), DocumentAction::AddOrReplace}});
    queue.endSchedule();
  }

  // Removes the first requests, as an update does that is cut short and has one to try again.
  // Answers whether the newest request was among those selected.
  bool perform(std::size_t most) const {
    KOVScheduledRequests queue = opened();
    queue.read();
    queue.sort();
    KOVInternalDIDListEntry last;
    std::size_t count = 0;
    bool sawNewest = false;
    for (KOVInternalDIDListEntry entry; queue.getNextDIDListEntry(entry); ++count) {
      if (count < most) last = entry;
      sawNewest |= entry.get_DID().view() == kNewest;
    }
    if (count > 0) queue.removePerformedRequests(last, count <= most, {last});
    return sawNewest;
  }

  TempDirectory directory_;
  KOVLocation location_ = directory_.location();
  std::string path_ = directory_ / kQueueFileName;
};

}  // namespace

std::unique_ptr<FuzzTarget> makeQueueTarget() { return std::make_unique<Queue>(); }

}  // namespace orn::test
