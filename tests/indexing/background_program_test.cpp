// The real background program, with the real index modules and the "files" library.
#include <fcntl.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include "modules/modules.h"
#include "platform/os/process.h"
#include "tests/indexing/pipeline_fixture.h"

namespace orn::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

IndexModules realModules() {
  registerIndexModules();
  return indexModules();
}

class BackgroundProgram : public PipelineFixture {
 protected:
  explicit BackgroundProgram(std::string_view service = "files")
      : PipelineFixture(realModules(), service) {}

  // Calls one member function on a fresh foreground handle. The call returns while the program it
  // launched may still be at work.
  void start(void (KOVIndexInterface::*function)()) const {
    (*KOVIndexFactory::createIndex(instance.environment(), id, KOV_FOREGROUND).*function)();
  }
  // An update, clean-up or reorganisation counts as over when its program has left the pid table.
  // The ASSERT leaves only this helper, so after a timeout the test body still goes on.
  void run(void (KOVIndexInterface::*function)()) const {
    start(function);
    ASSERT_TRUE(eventually([&] { return pidRows() == 0; }));
  }
  std::size_t pidRows() const { return instance.tables().pidTable.numberOfElements(); }
  std::string log() const { return std::string(asText(readFile(instance / "orn.log"))); }
};

TEST_F(BackgroundProgram, UpdatesCleansUpAndReorganises) {
  library.put("sub/b", "Some text.");
  add({"a", "c"});
  // The second request leads out of the library's folder, so it ends as a message and not as a
  // document.
  schedule({"+sub\\b", "+..\\outside"});
  run(&KOVIndexInterface::update);
  EXPECT_THAT(documents(), ElementsAre("a", "c", "sub\\b"));
  EXPECT_THAT(idsWithMessages(), ElementsAre("..\\outside"));

  library.remove("c");
  run(&KOVIndexInterface::cleanUp);
  // A clean-up only queues the deletion of what is gone. It takes this update to drop "c" from the
  // index.
  run(&KOVIndexInterface::update);
  run(&KOVIndexInterface::reorg);
  EXPECT_THAT(documents(), ElementsAre("a", "sub\\b"));
  EXPECT_FALSE(state()->get_functionStatus(KOVFCT_REORG)->get_lastStopTime().isReseted());

  // With the whole folder gone, every document looks missing. The clean-up must then queue
  // nothing, or one lost folder would empty the index.
  std::filesystem::remove_all(library.folder().path());
  run(&KOVIndexInterface::cleanUp);
  EXPECT_EQ(state()->get_qsize(), 0);
  EXPECT_EQ(log(), "");
}

TEST_F(BackgroundProgram, LogsAFailureAndExitsWithIt) {
  add({"a"});
  writeFile(dataFile("orndocin.dat"), "damaged");
  const auto starter = instance.open("DOCS");
  starter->prepareBackgroundProxy();
  // The program is started by hand here, because its exit code can only be read through the
  // process object.
  OsClNewSyncProcess program(os::programPath("ornqzbck"));
  program.addArgument(instance.location().get_value());
  program.addArgument("UPDATE");
  program.addArgument("DOCS");
  ASSERT_EQ(program.start(), 0);

  EXPECT_EQ(program.exitCode(), 1);
  EXPECT_THAT(log(), HasSubstr("UPDATE of DOCS failed: a file cannot be read, or is damaged"));
  EXPECT_EQ(errorIn(KOVFCT_UPDATE), 1002);
}

class BackgroundProgramThatHangs : public BackgroundProgram {
 protected:
  BackgroundProgramThatHangs() : BackgroundProgram(RecordingLibrary::kService) {}
};

TEST_F(BackgroundProgramThatHangs, GivesBackItsPlaceOnASignal) {
  // This library reads whatever it finds, and so waits for the pipe's writer.
  const std::string pipe = library.folder() / "b";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  add({"a"});
  schedule({"+b"});
  start(&KOVIndexInterface::update);
  // Opening a pipe for writing blocks until a reader has it open, so from here on the program is
  // known to be inside the update. The descriptor stays open and unwritten, which gives the reader
  // neither data nor an end of file.
  const os::Descriptor writer(open(pipe.c_str(), O_WRONLY | O_CLOEXEC));
  EXPECT_RAISES(start(&KOVIndexInterface::update), 1032);

  // The refused second start has left no row of its own behind.
  ASSERT_EQ(pidRows(), 1);
  const KOVShPidEntryList& rows = instance.tables().pidTable;
  const OsClProcess program = rows.elementAt(*rows.liveSlots().begin()).get_process();
  program.signal(SIGTERM);
  ASSERT_TRUE(eventually([&] { return !program.isAlive(); }));
  // There is no waiting here: the row has to be gone by the time the process is.
  EXPECT_EQ(pidRows(), 0);

  library.remove("b");
  library.put("b", "x");
  // Nothing is scheduled again, so "b" can only come from the request that the interrupted update
  // left in the queue.
  run(&KOVIndexInterface::update);
  EXPECT_THAT(documents(), ElementsAre("a", "b"));
}

}  // namespace
}  // namespace orn::test
