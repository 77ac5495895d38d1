// Runs that fail: each says why, and leaves the current generations as they were.
#include <gmock/gmock.h>

#include <filesystem>

#include "platform/services/scope_guard.h"
#include "platform/services/trace.h"
#include "tests/indexing/engine_rig.h"
#include "tests/support/file_faults.h"

namespace orn::test {
namespace {

using os::FileOperation;

// An index with a primary and an update generation, and deleted documents in both ranges.
class EngineFailures : public testing::Test {
 protected:
  // Documents 15 to 20 move from the primary to the update generation, then 1 is deleted from the
  // former and 30 from the latter. That leaves 2 to 14 and 15 to 29, 28 documents in all.
  EngineFailures() {
    rig.collect([&] { rig.add(numbersFrom(1, 20)); });
    rig.collect([&] { rig.add(numbersFrom(15, 30)); });
    rig.collect([&] { rig.remove({1, 30}); });
    before = rig.stored().live;
  }

  // One document of each kind puts a record into each work file: the removal into orndlo1, the
  // cancelled one into orndln1, the added one into ornexin.
  void update() {
    rig.collect([&] {
      rig.remove({2});
      rig.cancel("cancelled");
      rig.add("added");
    });
  }
  int errorOfRun(bool reorganises) {
    return errorOf([&] { reorganises ? (void)rig.reorganise() : update(); });
  }

  // Lets `failRun` fail the first, the second, ... of something, until a run gets through. Gives
  // the errors on the way.
  std::set<int> failEachInTurn(const std::function<int(int turn)>& failRun) {
    std::set<int> errors;
    const Documents live = rig.stored().live;
    // The loop ends with the first run that returns 0. That run has changed the index, so the
    // checks below apply to failed runs only.
    for (int turn = 0; const int error = failRun(turn); ++turn) {
      errors.insert(error);
      EXPECT_EQ(rig.stored().live, live) << error;
      EXPECT_THAT(rig.workFiles(), testing::IsEmpty()) << error;
    }
    return errors;
  }

  EngineRig rig;
  Documents before;
};

std::set<int> errorsFor(std::initializer_list<std::string_view> reasons, std::set<int> codes = {}) {
  for (const std::string_view reason : reasons) codes.insert(errorFor(reason));
  return codes;
}

TEST_F(EngineFailures, NoFailedFileOperationGoesUnreported) {
  const auto failingDisk = [&](bool reorganises) {
    return failEachInTurn([&](int turn) {
      int operations = 0;
      const FileFaults faults([&](FileOperation operation, std::string_view) {
        if (operation == FileOperation::Remove) return 0;  // which is only tidiness
        // Exactly one operation fails in each run: turn 0 hits the first, turn 1 the second, and
        // so on.
        return operations++ == turn ? ENOSPC : 0;
      });
      int error = 0;
      try {
        reorganises ? (void)rig.reorganise() : update();
      } catch (const KOVException& failure) {
        error = failure.getServerRC();
        // Whatever step met the full disk, the operator reads that it is full, and where.
        EXPECT_THAT(failure.what(), testing::ContainsRegex("/[^,]+, No space left on device"))
            << turn;
      }
      // The count passes `turn` only if the chosen operation was reached and made to fail. A run
      // that swallows the failure returns 0 with a higher count, and is caught here rather than
      // taken for the end of the loop.
      EXPECT_EQ(error != 0, operations > turn) << turn;
      return error;
    });
  };
  const std::set<int> ofUpdates = failingDisk(false);
  EXPECT_THAT(ofUpdates,
              testing::IsSupersetOf(errorsFor(
                  {"UP402", "UP403", "UP408", "UP409", "UP411", "UP103", "UP711", "BIS03", "BIS04"},
                  {659, 660, 662, 665, 667, 1003})));
  const std::set<int> ofReorganisations = failingDisk(true);
  EXPECT_THAT(ofReorganisations,
              testing::IsSupersetOf(errorsFor({"RI106", "RI107", "RI109", "RI115", "RI606", "RI607",
                                               "RI613", "RI706", "RI707", "RI713"})));
  // A full disk is no fault of the engine.
  const int abnormalEnd = static_cast<int>(Error::EngineAbend);
  EXPECT_THAT(ofUpdates, testing::Not(testing::Contains(abnormalEnd)));
  EXPECT_THAT(ofReorganisations, testing::Not(testing::Contains(abnormalEnd)));
  // The last update got through: it removed document 2 and added "added", so the number of
  // documents is the same as before.
  EXPECT_EQ(rig.stored().live.size(), before.size());
}

TEST_F(EngineFailures, AKeyFileThatCannotBeWrittenIsNamedWithTheReason) {
  const struct {
    int errorNumber;
    const char* reason;
  } cases[] = {{ENOSPC, "No space left on device"}, {EIO, "Input/output error"}};
  for (const auto& c : cases) {
    const FileFaults faults([&](FileOperation operation, std::string_view path) {
      // Every write to a key file fails, not just one, so it does not matter which of them comes
      // first.
      return operation == FileOperation::Write && path.ends_with(".idx") ? c.errorNumber : 0;
    });
    try {
      update();
      ADD_FAILURE() << c.reason;
    } catch (const KOVException& error) {
      EXPECT_EQ(error.code(), Error::FileWrite);
      // The inserts are the path, the system's reason and the name of the routine, in this order.
      EXPECT_THAT(error.inserts(), testing::ElementsAre(testing::StartsWith(rig.dataFile("orn")),
                                                        c.reason, "BTSWR"));
      EXPECT_THAT(error.inserts().front(), testing::EndsWith(".idx"));
    }
    EXPECT_EQ(rig.stored().live, before);
  }
}

TEST_F(EngineFailures, EveryShortageOfStorageHasItsReason) {
  StorageChain& storage = rig.engine.controlBlock().storage;
  const auto shortAfter = [&](std::string_view lastExit, bool reorganises) {
    rig.engine.onExit = [&](std::string_view exit, Pavseqrb&) {
      // With the limit at what is in use, the next request for storage after this exit fails,
      // which picks the step that runs short.
      if (exit == lastExit) storage.setLimit(storage.bytesInUse());
    };
    const int error = errorOfRun(reorganises);
    // The limit outlives the run, so it has to go before the next one starts.
    storage.setLimit(SIZE_MAX);
    return error;
  };
  EXPECT_EQ(shortAfter("end2", false), errorFor("UP401"));
  EXPECT_EQ(shortAfter("end3", false), errorFor("UP701"));
  EXPECT_EQ(shortAfter("check", true), errorFor("RI601"));
  EXPECT_EQ(rig.stored().live, before);
}

TEST_F(EngineFailures, ARunThatCannotGetItsFirstBlocksGivesThemAllBack) {
  StorageChain& storage = rig.engine.controlBlock().storage;
  rig.initEngine();
  // Each run initialises the engine first, so this is the level that a failed run has to return
  // to.
  const std::size_t idle = storage.bytesInUse();
  rig.engine.signOnAndAccess({KOVAccessMode::kIndexing});
  const std::size_t signedOn = storage.bytesInUse();

  std::set<int> errors;
  // Ten limits, from no spare byte to 180, let the shortage strike at different blocks of the
  // start. Even the largest is too small for a run to succeed.
  for (std::size_t spare = 0; spare < 200; spare += 20) {
    storage.setLimit(signedOn + spare);
    errors.insert({errorOfRun(false), errorOfRun(true)});
    EXPECT_EQ(storage.bytesInUse(), idle);
  }
  EXPECT_THAT(errors, testing::IsSupersetOf(errorsFor({"BIS01", "RIS12"}, {624, 549})));
  EXPECT_FALSE(errors.contains(0));
}

TEST_F(EngineFailures, AFullBatchOfRemovalsThatCannotBeLookedUpOrWrittenEndsTheRun) {
  const auto removeOften = [&] {
    rig.collect([&] {
      // So many removals fill a batch while documents are still being collected, so the failure
      // arises there and not in the steps after the last document.
      for (int i = 0; i < 5000; ++i) rig.remove({2});
    });
  };
  {
    const FileFaults fullDisk([](FileOperation operation, std::string_view) {
      return operation == FileOperation::Write ? ENOSPC : 0;
    });
    EXPECT_RAISES(removeOften(), errorFor("BII44"));
  }
  // This cut leaves the control record and takes the map behind it: the file still opens, but
  // looking up an id fails.
  std::filesystem::resize_file(rig.dataFile("orndexp1.dat"), 61440);
  EXPECT_RAISES(removeOften(), errorFor("BII60"));
}

// A document that is started is first noted for removal: a failure there is the start's, and is
// told once, with the file and the reason once.
TEST_F(EngineFailures, AFailedStartOfADocumentNamesTheFileOnce) {
  TempDirectory traceDirectory;
  const ScopedVariable traceFile("ORN_TRACE", traceDirectory / "trace");
  KOVTrace::init();
  // Declared after the directory, so the trace is closed before the directory that holds it is
  // removed.
  const ScopeExit endTrace([] { KOVTrace::deinit(); });

  std::string removals;
  const FileFaults fullDisk([&](FileOperation operation, std::string_view path) {
    // The path of the work file is known only while a run is on. The string is captured by
    // reference and filled in below, before the first document starts.
    return operation == FileOperation::Write && path == removals ? ENOSPC : 0;
  });
  try {
    rig.collect([&] {
      removals = rig.workFile("orndlo1");
      for (int i = 0; i < 5000; ++i) rig.add(idOf(2));
    });
    FAIL();
  } catch (const KOVException& error) {
    EXPECT_EQ(error.getServerRC(), errorFor("BII44"));
    EXPECT_THAT(error.inserts(),
                testing::ElementsAre("BII44", removals, "No space left on device"));
  }
  // Where the error arose it could not name the file yet; the record that does is written once.
  const std::string trace(asText(readFile(traceDirectory / "trace")));
  int toldWithTheReason = 0;
  // Moving on by one character after each hit counts every occurrence.
  for (std::size_t at = 0; (at = trace.find("No space left on device", at)) != trace.npos; ++at) {
    ++toldWithTheReason;
  }
  EXPECT_EQ(toldWithTheReason, 1);
  EXPECT_EQ(rig.stored().live, before);
}

TEST_F(EngineFailures, AMissingOrDamagedDataSetNamesTheStep) {
  const struct {
    const char* file;
    bool reorganises;
    int whenMissing;
    int whenCut;  // after its control record
  } cases[] = {
      {"orndoxp1.dat", false, errorFor("BIS02"), errorFor("UP715")},
      {"orndoxu2.dat", false, errorFor("BIS02"), errorFor("UP714")},
      {"orndexp1.dat", false, 671, 670},
      {"orndexu2.dat", false, 671, 670},
      {"orndixu2.dat", false, errorFor("UP403"), errorFor("UP406")},
      {"orndoxp1.dat", true, errorFor("RI104"), errorFor("RI113")},
      {"orndoxu2.dat", true, errorFor("RI102"), errorFor("RI110")},
      {"orndixp1.dat", true, errorFor("RI602"), errorFor("RI603")},
      {"orndixu2.dat", true, errorFor("RI604"), errorFor("RI605")},
  };
  for (const auto& c : cases) {
    const std::string path = rig.dataFile(c.file);
    const Bytes content = readFile(path);
    // Cutting comes before removing, and the saved content is put back afterwards, so each case
    // starts from a sound index.
    std::filesystem::resize_file(path, path.find("orndox") != path.npos ? 2048 : 61440);
    EXPECT_EQ(errorOfRun(c.reorganises), c.whenCut) << c.file;
    std::filesystem::remove(path);
    EXPECT_EQ(errorOfRun(c.reorganises), c.whenMissing) << c.file;
    writeFile(path, content);
    // A run that got through by mistake would have switched generations, and the remaining cases
    // would then damage files that are no longer in use.
    ASSERT_EQ(rig.generations.update, kGeneration2) << c.file;
  }
}

TEST_F(EngineFailures, AnImpossibleHighestNumberIsRefused) {
  Bytes dox = readFile(rig.dataFile("orndoxu2.dat"));
  dox.at(49) = 0x7F;
  writeFile(rig.dataFile("orndoxu2.dat"), dox);
  EXPECT_EQ(errorOfRun(false), errorFor("BIS03"));
  // The failed update has not switched generations, so the reorganisation meets the same damaged
  // file.
  EXPECT_EQ(errorOfRun(true), errorFor("RI103"));
}

// In ornexin a header of 22 bytes comes before the first record: number, word count, length, id.
// The cuts at 10, 25 and 34 fall into the header, the number and the id. Byte 31 is the high byte
// of the length, so the 7 of "added" becomes 0xFF07, far beyond the end of the file. In the two
// lists byte 24 is the letter after the numbers. An empty orndln1 is an error as well, and must
// not pass for a list without entries.
TEST_F(EngineFailures, ADamagedWorkFileNeverDropsDocuments) {
  const auto cutTo = [](std::size_t size) { return [=](Bytes& bytes) { bytes.resize(size); }; };
  const auto spoil = [](std::size_t at) { return [=](Bytes& bytes) { bytes.at(at) = 0xFF; }; };
  const struct {
    const char* file;
    std::function<void(Bytes&)> damage;
    const char* reason;
  } cases[] = {
      {"ornexin", cutTo(10), "UP407"}, {"ornexin", cutTo(25), "UP407"},
      {"ornexin", cutTo(34), "UP407"}, {"ornexin", spoil(31), "UP407"},
      {"orndlo1", cutTo(20), "UP101"}, {"orndlo1", spoil(24), "UP718"},
      {"orndln1", cutTo(0), "UP703"},  {"orndln1", cutTo(20), "UP705"},
      {"orndln1", spoil(24), "UP717"},
  };
  for (const auto& c : cases) {
    rig.engine.onExit = [&](std::string_view exit, Pavseqrb&) {
      // By this exit the files are written but not yet read back, so the damage meets the steps
      // that read them.
      if (exit != "end1") return;
      Bytes bytes = readFile(rig.workFile(c.file));
      c.damage(bytes);
      writeFile(rig.workFile(c.file), bytes);
    };
    EXPECT_EQ(errorOfRun(false), errorFor(c.reason)) << c.file << " " << c.reason;
  }
  EXPECT_EQ(rig.stored().live, before);
}

TEST_F(EngineFailures, AFailureThatAnExitReportsEndsTheRun) {
  for (const std::string_view failing :
       {"end1", "end2", "end3", "end4", "reorg1", "check", "reorg2", "reorg3"}) {
    rig.engine.onExit = [&](std::string_view exit, Pavseqrb& result) {
      if (exit == failing) result.fail("UPS42");
    };
    // The exits whose names begin with "end" belong to an update, the others to a reorganisation.
    EXPECT_EQ(errorOfRun(!failing.starts_with("end")), errorFor("UPS42")) << failing;
  }
}

TEST_F(EngineFailures, CheckingAFailedCallSignsOffAndNamesItsPlace) {
  try {
    rig.collect([&] {
      Pavseqrb result;
      // A result that reports no failure passes the check, and the run goes on.
      rig.engine.checkGCallRc(result, "unit", 1);
      result.fail("BII60");
      // This runs while the exception leaves the lambda, before `collect` abandons the run. The
      // session must therefore have been ended by the check itself.
      const ScopeExit signedOff([&] { EXPECT_EQ(rig.engine.controlBlock().session, nullptr); });
      rig.engine.checkGCallRc(result, "unit", 185);
    });
    FAIL();
  } catch (const KOVException& error) {
    EXPECT_EQ(error.getServerRC(), errorFor("BII60"));
    // The place is padded to five characters.
    EXPECT_THAT(error.inserts(), testing::ElementsAre("unit", "  185"));
  }
}

}  // namespace
}  // namespace orn::test
