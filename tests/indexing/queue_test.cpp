// The queue of document requests: its file, the selection, and the removal of what was performed.
#include <gmock/gmock.h>

#include <map>
#include <random>

#include "indexing/queue/scheduled_requests.h"
#include "tests/indexing/requests.h"
#include "tests/support/basics.h"
#include "tests/support/file_faults.h"

namespace orn::test {
namespace {

using namespace std::string_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Checks the request queue in two ways: by the exact bytes of its file and by the requests it
// hands back. Each append() opens its own queue object and writes one batch, so the tests can let
// several objects work on the same file. A run is take(), which reads, sorts and fetches, followed
// by removePerformedRequests(), which is told through the shared entry `last` how far the run
// came. Batch times decide order, selection and age, so tests set them from the clock with
// minutesFromNow() or use the fixed `early`.
KOVTime16 minutesFromNow(std::int64_t minutes) {
  return KOVTime16(KOVTime(KOVTime::now().microseconds() + minutes * 60'000'000));
}

class Queue : public ::testing::Test {
 protected:
  KOVScheduledRequests open() {
    KOVScheduledRequests queue(data, work);
    queue.init(kQueueFileName, true);
    return queue;
  }

  // Without `time` the queue chooses the batch time itself. With `close` false the end record is
  // left out, as if the writer were still at work or had died. The returned time is the one the
  // batch got.
  KOVTime16 append(const Requests& requests, std::optional<KOVTime16> time = {},
                   bool close = true) {
    KOVScheduledRequests queue = open();
    if (time) queue.set_time(*time);
    queue.schedule(listOf(requests));
    if (close) queue.endSchedule();
    return queue.get_time();
  }

  // Leaves the last one in `last`.
  Requests take(KOVScheduledRequests& queue, std::size_t most = SIZE_MAX) {
    queue.read();
    queue.sort();
    Requests taken;
    // The size is tested first, so that reaching `most` fetches no further entry and `last` stays
    // the last one taken.
    while (taken.size() < most && queue.getNextDIDListEntry(last)) {
      taken.push_back((last.get_action() == DocumentAction::Delete ? "-" : "+") +
                      last.get_DID().str());
    }
    return taken;
  }

  // Sets no time limit, so batches dated in the future are selected too. It overwrites `last`, so
  // a test must call removePerformedRequests() for its own run before calling this.
  Requests selection() {
    KOVScheduledRequests queue = open();
    return take(queue);
  }

  // The file begins with a little-endian count of the requests in closed batches; end records are
  // not counted.
  std::uint32_t storedCount() const { return loadLE<std::uint32_t>(readFile(path), 0); }

  TempDirectory directory;
  const KOVLocation data = directory.location();
  TempDirectory workDirectory;
  const KOVLocation work = workDirectory.location();
  const std::string path = directory / kQueueFileName;
  const KOVTime16 early{"1000000000000001"};
  KOVInternalDIDListEntry last;
};

// The end record has the tag 'E' (45), the batch time, the length 12 and ten FF bytes. As in the
// other records, the length counts its own two bytes: 2 + 10 = 12. No action follows.
const std::string kEndOfEarly = "45000000 '1000000000000001' 0C00 FFFFFFFFFFFFFFFFFFFF";

TEST_F(Queue, ABatchHasTheseBytes) {
  // Opening a queue that has no file yet creates one with the count 0.
  open();
  EXPECT_EQ(readFile(path), hex("00000000"));
  append({"+ab", "-c", "+a"}, early);
  // The first record of a batch has the tag 42 and later ones 43. The length is the id plus two,
  // so 'ab' gives 4 and 'c' gives 3. The last field is the action, C6 for add and C4 for delete.
  // Requests stay in the order given; sorting happens only when they are read.
  EXPECT_EQ(readFile(path), hex("03000000"
                                "42000000 '1000000000000001' 0400 'ab' C6000000"
                                "43000000 '1000000000000001' 0300 'c'  C4000000"
                                "43000000 '1000000000000001' 0300 'a'  C6000000" +
                                kEndOfEarly));

  open().removeAll();
  EXPECT_EQ(readFile(path), hex("00000000"));
  // The queue is already empty, which removeAll() reports as an error.
  EXPECT_RAISES(open().removeAll(), 1086);
}

TEST_F(Queue, IsListedOneFieldALine) {
  append({"-a"}, early);
  ::testing::internal::CaptureStdout();
  open().display();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "\nB\n1000000000000001\n3\na\n\xC4\n"
            "\nE\n1000000000000001\n12\n" +
                std::string(10, '\xFF') + "\n");
}

TEST_F(Queue, ABadListWritesNothing) {
  EXPECT_RAISES(append({}), 1086);
  // The valid "+a" before the empty id must not reach the file either.
  EXPECT_RAISES(append({"+a", "+"}), 116);
  EXPECT_EQ(readFile(path), hex("00000000"));
}

TEST_F(Queue, DamagedRecordsAreReported) {
  // Each case spoils one field of a good record: the tag, the action, the length or the time. A
  // tag and an action in each other's place give 972, values that fit neither give 973. In the
  // last case only the low bytes of tag and action are right, and the code 0 stands for no error.
  const struct {
    const char* record;
    int code;
  } cases[] = {
      {"C6000000 '1000000000000001' 0300 'a' C6000000", 972},
      {"42000000 '1000000000000001' 0300 'a' 43000000", 972},
      {"44000000 '1000000000000001' 0300 'a' C6000000", 973},
      {"42000000 '1000000000000001' 0300 'a' C5000000", 973},
      {"42000000 '1000000000000001' FD00 'a' C6000000", 973},
      {"42000000 '1000000000000001' 0100 'a' C6000000", 973},
      {"42000000 '10000000x0000001' 0300 'a' C6000000", 973},
      {"42777777 '1000000000000001' 0300 'a' C6777777", 0},
  };
  for (const auto& c : cases) {
    writeFile(path, hex("01000000"s + c.record + kEndOfEarly));
    EXPECT_RAISES(selection(), c.code) << c.record;
  }
}

TEST_F(Queue, SelectsTheLatestRequestOfEachDocumentInClosedBatches) {
  // Eleven FF bytes, one more than the id in an end record, must still count as a document.
  const std::string high(11, '\xFF');
  append({"+X", "+ABC", "+AB", "+" + high, "+\0"s});
  // The batch is not closed, so "-AB" must not replace the "+AB" before it.
  append({"+unclosed", "-AB"}, {}, false);
  append({"+first", "-first", "-later", "+later", "-later", "-X", "+later"});
  append({"+tomorrow"}, minutesFromNow(1440));

  KOVScheduledRequests queue = open();
  queue.set_time(KOVTime16::now());
  // The order is by batch and then by id, byte by byte. "+X" is missing from the first group
  // because the later batch deletes X, and of the five requests for "first" and "later" the last
  // of each remains.
  EXPECT_THAT(take(queue),
              ElementsAre("+\0"s, "+AB", "+ABC", "+" + high, "-X", "-first", "+later"));
  queue.removePerformedRequests(last, true);
  EXPECT_EQ(storedCount(), 1);
  EXPECT_THAT(selection(), ElementsAre("+tomorrow"));
}

TEST_F(Queue, ARunThatStopsEarlyLeavesTheRestOfItsBatch) {
  append({"+D3", "+D1", "+D2"}, early);
  KOVScheduledRequests queue = open();
  // Sorting gives D1, D2, D3, so two entries leave D3, although it was scheduled first.
  take(queue, 2);
  queue.removePerformedRequests(last, false);
  EXPECT_EQ(readFile(path),
            hex("01000000 42000000 '1000000000000001' 0400 'D3' C6000000" + kEndOfEarly));

  KOVScheduledRequests rest = open();
  take(rest, 1);
  // Even with `false`, taking the last request of a batch removes its end record as well.
  rest.removePerformedRequests(last, false);
  EXPECT_EQ(readFile(path), hex("00000000"));
}

TEST_F(Queue, AnUnclosedBatchStaysUncountedUntilItIsOld) {
  // The limit lies between 59 and 61 minutes: the older unclosed batch is dropped, the younger
  // stays because its writer may still close it.
  append({"+old"}, minutesFromNow(-61), false);
  const KOVTime16 young = append({"+young"}, minutesFromNow(-59), false);
  append({"+a"});
  KOVScheduledRequests queue = open();
  take(queue);
  queue.removePerformedRequests(last, true);
  EXPECT_EQ(readFile(path),
            hex("00000000 42000000 '"s.append(young.view()) + "' 0700 'young' C6000000"));
}

TEST_F(Queue, AnAppendMayBeCutOffAtAnyByte) {
  append({"+a"});
  const std::size_t firstBatch = readFile(path).size();
  append({"+b", "-a"});
  const Bytes whole = readFile(path);  // whose count is too high for every shorter part

  // The lengths run from one byte of the second batch to all but its last byte. The next append
  // has to discard that remainder, so "-a" has no effect and the count becomes 2, for "+a" and
  // "+c".
  for (std::size_t size = firstBatch + 1; size < whole.size(); ++size) {
    writeFile(path, ByteView(whole).first(size));
    append({"+c"});
    EXPECT_EQ(storedCount(), 2) << size;
    EXPECT_THAT(selection(), ElementsAre("+a", "+c")) << size;
  }
}

TEST_F(Queue, BatchTimesRiseThoughTheClockStepsBack) {
  const KOVTime16 future = append({"+a"}, minutesFromNow(60));
  // Without a given time the batch would be dated an hour before the one already there. It must
  // come later, or "+a" would win over the newer "-a".
  const KOVTime16 second = append({"+b"}, {}, false);
  const KOVTime16 third = append({"-a"});
  EXPECT_LT(future, second);
  EXPECT_LT(second, third);
  EXPECT_TRUE(open().isAheadOfClock());
  EXPECT_THAT(selection(), ElementsAre("-a"));
}

TEST_F(Queue, ABatchThatWasNotReadIsNeverRemoved) {
  append({"+read"});
  KOVScheduledRequests queue = open();
  take(queue);
  open().removeAll();
  // This batch has an earlier time than the one that was read, so comparing times with `last`
  // alone would remove it.
  append({"+unread"}, early);

  queue.removePerformedRequests(last, true);
  EXPECT_THAT(selection(), ElementsAre("+unread"));
}

TEST_F(Queue, ARetryGivesWayToANewRequestAndWaitsForTheNextRun) {
  append({"+a", "+b", "+c"});
  KOVScheduledRequests queue = open();
  take(queue);
  append({"-a"});
  append({"-b"}, {}, false);
  // The third argument lists requests to be tried again. "+a" is dropped because a closed batch
  // now deletes a, while "+b" stays because the batch with "-b" is unclosed.
  queue.removePerformedRequests(last, true, listOf({"+a", "+b", "+c"}));

  EXPECT_EQ(queue.get_count(), 3);
  EXPECT_THAT(selection(), ElementsAre("-a", "+b", "+c"));
  KOVScheduledRequests nextPass = open();
  // With the time of the run just finished as the limit, neither the retries nor the newer "-a"
  // are selected, so a run cannot loop on its own failures.
  nextPass.set_time(queue.get_time());
  EXPECT_THAT(take(nextPass), IsEmpty());
}

TEST_F(Queue, AFailedFileOperationIsReportedAndLosesNothing) {
  // Each turn starts from a new file and makes the next file operation fail, first the 1st, then
  // the 2nd and so on. The loop ends when the work needs fewer operations than `failAt`, so that
  // nothing failed.
  for (int failAt = 1;; ++failAt) {
    os::removeFile(path);
    append({"+done", "+again"});
    KOVScheduledRequests update = open();
    take(update);
    bool acknowledged = false;
    int operations = 0;
    int code = 0;
    {
      const FileFaults faults(
          [&](os::FileOperation, std::string_view) { return ++operations == failAt ? ENOSPC : 0; });
      code = errorOf([&] {
        append({"+new"});
        acknowledged = true;
        update.removePerformedRequests(last, true, listOf({"+again"}));
      });
    }
    if (operations < failAt) break;

    EXPECT_NE(code, 0) << failAt;
    const Requests left = selection();
    EXPECT_THAT(left, ::testing::Contains("+again")) << failAt;
    // A request may be lost only if its append() itself reported the failure.
    if (acknowledged) {
      EXPECT_THAT(left, ::testing::Contains("+new")) << failAt;
    }
    EXPECT_EQ(open().get_count(), left.size()) << failAt;
  }
}

// The batches are large enough for every sort to spill.
TEST_F(Queue, PerformingItInPiecesHasTheEffectOfEveryRequestInOrder) {
  std::mt19937 random(5);
  std::map<std::string, char> expected;
  std::map<std::string, char> performed;
  const auto perform = [&](std::size_t most) {
    KOVScheduledRequests queue = open();
    const Requests taken = take(queue, most);
    for (const std::string& request : taken) performed[request.substr(1)] = request[0];
    // Taking fewer than `most` means that the selection was exhausted, which the second argument
    // tells the queue.
    queue.removePerformedRequests(last, taken.size() < most);
  };

  for (int batch = 0; batch < 12; ++batch) {
    Requests requests;
    for (int i = 0; i < 5000; ++i) {
      // With 9000 possible ids and 5000 requests a batch, ids recur within a batch and between
      // batches, so later requests keep replacing earlier ones.
      const std::string id = std::to_string(random() % 9000).append(200, '.');
      requests.push_back((expected[id] = random() % 2 ? '+' : '-') + id);
    }
    append(requests);
    if (batch % 3 == 2) perform(1 + random() % 6000);
  }
  perform(SIZE_MAX);

  EXPECT_TRUE(performed == expected);
  EXPECT_EQ(readFile(path), hex("00000000"));
  EXPECT_THAT(filesIn(directory.path()), ElementsAre(kQueueFileName));
  // The files that sorting spilled must be gone as well.
  EXPECT_THAT(filesIn(workDirectory.path()), IsEmpty());
}

}  // namespace
}  // namespace orn::test
