// A control block with an access record, over an empty data directory.
#pragma once

#include <fstream>
#include <random>

#include "code/eheaders/control_record.h"
#include "code/eheaders/system_control_block.h"
#include "tests/support/engine_probes.h"
#include "tests/support/index_directories.h"

namespace orn::test {

class DataSetTest : public ::testing::Test {
 protected:
  // Supplies by hand the access record that the data set calls rely on. The two stamps differ only
  // in their first byte, so a mix-up shows in a comparison of file bytes.
  DataSetTest() {
    ctl.indexNumber = IndexDirectories::kNumber;
    ctl.accessRecord = std::make_unique<KOVDBAR>();
    access().indexName = {'T', 'E', 'S', 'T', ' ', ' ', ' ', ' '};
    access().primaryStamp = {1, 2, 3, 4, 5, 6, 7, 8};
    access().updateStamp = {2, 2, 3, 4, 5, 6, 7, 8};
  }

  KOVDBAR& access() { return *ctl.accessRecord; }

  void open(DataSetName name, DataSetMode mode = DataSetMode::Read) {
    ASSERT_EQ(dsaopen(ctl, name, rc, mode), kRcDone) << name.view();
  }
  void create(DataSetName name, std::initializer_list<ControlValue> values = {}) {
    // The control record has to be written before any data; a word put without it ends abnormally.
    open(name, DataSetMode::Create);
    ASSERT_EQ(dsapctl(ctl, name, rc, values), kRcDone);
  }
  void close() { ASSERT_EQ(dsaclose(ctl, rc), kRcDone); }
  void reopen(DataSetName name, DataSetMode mode = DataSetMode::Read) {
    close();
    open(name, mode);
  }

  // The id under which a call failed, or else its code.
  std::string outcome(int code) const {
    // Lets one comparison cover both results: "0" for success, or an id such as "DS04A" for a
    // failure.
    return code == kRcFailed ? trace.lastError : std::to_string(code);
  }

  Bytes bytesAt(std::string_view file, std::size_t offset, std::size_t length) const {
    // Reads the file anew each time, so it sees only what has reached the disk. The copy is needed
    // because the content lives only until the end of this statement.
    return copyOf(slice(ByteView(readFile(directory / file)), offset, length));
  }
  std::size_t sizeOf(std::string_view file) const { return readFile(directory / file).size(); }
  void patch(std::string_view file, std::size_t offset, const Bytes& bytes) const {
    Bytes content = readFile(directory / file);
    storeBytes(content, offset, bytes);
    writeFile(directory / file, content);
  }

  // The limit must not be 0, since it divides.
  std::uint32_t below(std::size_t limit) { return random() % limit; }

  IndexDirectories directories;
  // Refers into the member above and therefore has to follow it.
  const TempDirectory& directory = directories.data;
  SystemCtlBlk ctl;
  TraceRecorder trace{ctl};
  std::uint8_t rc = 0;
  // The fixed seed makes each run draw the same numbers, so a failure can be repeated.
  std::mt19937 random{4};
};

// The read system calls of this process so far; this is one of them.
inline std::uint64_t readCalls() {
  std::ifstream io("/proc/self/io");
  // The file consists of pairs of a name and a number, which are read together until the wanted
  // name appears.
  for (std::string field; io >> field;) {
    std::uint64_t count = 0;
    if (io >> count && field == "syscr:") return count;
  }
  ADD_FAILURE() << "no read count";
  return 0;
}

// The length to compare comes from the expected digits.
#define EXPECT_FILE(file, offset, digits) \
  EXPECT_EQ(bytesAt(file, offset, hex(digits).size()), hex(digits))
#define EXPECT_ABEND(statement, id) EXPECT_EQ(abendOf([&] { statement; }), id) << #statement

}  // namespace orn::test
