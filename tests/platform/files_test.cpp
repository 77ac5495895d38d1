/*
 * Tests the file layer against real files in temporary directories: buffered streams, the record
 * of failures, share modes, replacement, list files, mapped reads and file names. FileFaults makes
 * chosen operations fail while it is in scope, and ChildProcess supplies a second opener or a
 * process that is expected to die. The mapped tests share a fixture that writes a file, opens it
 * and maps it, in that order; each then changes the file behind the mapping and compares what is
 * read with the known content or with a plain read.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/file.h>
#include <sys/mman.h>

#include <csignal>
#include <fstream>
#include <random>
#include <thread>

#include "platform/os/ini_file.h"
#include "platform/services/list_file.h"
#include "tests/support/basics.h"
#include "tests/support/child_process.h"
#include "tests/support/file_faults.h"

namespace orn::test {
namespace {

using os::FileOperation;
using os::OpenMode;
using os::ShareMode;
using testing::ElementsAre;

TEST(FileStream, AgreesWithAPlainArrayOfBytes) {
  TempDirectory directory;
  KOVFstream stream(directory / "file");
  ASSERT_TRUE(stream.open(OpenMode::CreateNew));
  std::mt19937 random(1);
  Bytes model;
  for (int step = 0; step < 600; ++step) {
    // The position stays within 0 and the size, so no write leaves a gap that the array would have
    // to imitate.
    if (random() % 3 == 0) stream.seek(random() % (model.size() + 1));
    const std::size_t at = stream.tell();
    // Every tenth step may be as long as 69,999 bytes and the others up to 299, to go both past
    // and within a buffer. The fill is the number of the step, which tells neighbouring writes
    // apart.
    Bytes data(random() % (step % 10 == 0 ? 70'000 : 300), static_cast<std::uint8_t>(step));
    if (random() % 2 == 0) {
      stream.putBytes(data);
      // Writing inside the file must not shorten it, so the array only grows.
      model.resize(std::max(model.size(), at + data.size()));
      storeBytes(model, at, data);
    } else {
      // A read that reaches the end is short, not an error.
      const std::size_t expected = std::min(data.size(), model.size() - at);
      data.resize(stream.readSome(data));
      ASSERT_EQ(data, copyOf(slice(ByteView(model), at, expected))) << step;
    }
    ASSERT_EQ(stream.size(), model.size());
  }
  ASSERT_TRUE(stream.close());
  EXPECT_EQ(readFile(stream.name()), model);
}

TEST(FileStream, ReadsLinesAndFailsPastTheEnd) {
  TempDirectory directory;
  KOVFstream stream(directory / "file");
  writeFile(stream.name(), "one\r\n\nlast");
  ASSERT_TRUE(stream.open(OpenMode::Read));
  std::vector<std::string> lines;
  for (std::string line; stream.getline(line);) lines.push_back(line);
  // The "\r" goes with its line end, the empty line counts, and the last line needs no line end.
  EXPECT_THAT(lines, ElementsAre("one", "", "last"));
  EXPECT_TRUE(stream.eof() && !stream.fail());

  // Three of the ten bytes are left, too few for the four of the number: the value is 0 and the
  // stream has failed, whereas running out of lines above was no failure.
  stream.seek(7);
  EXPECT_EQ(stream.get<std::uint32_t>(), 0);
  EXPECT_TRUE(stream.eof() && stream.fail());
}

TEST(FileStream, ALostWriteFailsTheClose) {
  TempDirectory directory;
  KOVFstream stream(directory / "file");
  ASSERT_TRUE(stream.open(OpenMode::Truncate));
  // The byte waits in the buffer, so the full disk is met by the flush.
  stream.put('x');
  {
    const FileFaults fullDisk(FileOperation::Write, "file");
    EXPECT_FALSE(stream.flush());
  }
  // Clearing the state of the stream does not bring the byte back, so close() must still report
  // the loss.
  stream.clear();
  EXPECT_FALSE(stream.close());
}

TEST(FileFailures, KeepTheFirstFailureButNotTheAnswers) {
  TempDirectory directory;
  os::forgetFileFailures();
  os::File file;
  // A missing file, or one that exists already, is an answer that callers ask for, so neither is
  // recorded as a failure.
  EXPECT_EQ(file.open(directory / "missing", OpenMode::Read), ENOENT);
  ASSERT_EQ(file.open(directory / "new", OpenMode::CreateNew), 0);
  EXPECT_EQ(os::File().open(directory / "new", OpenMode::CreateNew), EEXIST);
  EXPECT_EQ(os::firstFileFailure(), std::nullopt);

  {
    // All writes fail with ENOSPC, and any other operation fails with EIO on the path "other"
    // alone.
    const FileFaults fullDisk([](FileOperation operation, std::string_view path) {
      if (operation == FileOperation::Write) return ENOSPC;
      return path.ends_with("other") ? EIO : 0;
    });
    EXPECT_EQ(file.writeAt(0, asBytes("x")), ENOSPC);
    EXPECT_EQ(os::File().open(directory / "other", OpenMode::Truncate), EIO);
  }
  const std::optional<os::FailedFileOperation> first = os::firstFileFailure();
  ASSERT_TRUE(first.has_value());
  // The later EIO has not displaced the first failure.
  EXPECT_EQ(first->path, directory / "new");
  EXPECT_EQ(first->error, ENOSPC);
  os::forgetFileFailures();
  EXPECT_EQ(os::firstFileFailure(), std::nullopt);
}

TEST(ShareModes, KeepOutAWriterWhoseFileWasReplacedWhileItOpened) {
  TempDirectory directory;
  const std::string path = directory / "file";
  writeFile(path, "old");
  const os::Descriptor old(open(path.c_str(), O_RDONLY));
  ASSERT_EQ(flock(old.get(), LOCK_EX), 0);  // stops an opener just before it claims its share

  os::File late;
  // Opens the old file and waits for its lock. By the time it gets it, the path names the file
  // that `writer` holds, so a share in the old one would guard nothing and the answer has to be
  // EBUSY.
  std::jthread opener(
      [&] { EXPECT_EQ(late.open(path, OpenMode::ReadWrite, ShareMode::DenyWrite), EBUSY); });
  // Gives the opener time to reach the lock. If it is later than that, it finds the new file at
  // once and gets the same answer.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  os::File writer;
  EXPECT_EQ(writer.open(path + ".new", OpenMode::CreateNew, ShareMode::DenyWrite), 0);
  EXPECT_EQ(os::renameFile(path + ".new", path), 0);
  flock(old.get(), LOCK_UN);
  opener.join();
}

TEST(ShareModes, DecideWhoMayOpenBesideAnotherProcess) {
  const struct {
    OpenMode firstMode;
    ShareMode firstShare;
    OpenMode secondMode;
    ShareMode secondShare;
    int answer;
  } cases[] = {
      {OpenMode::Read, ShareMode::DenyWrite, OpenMode::Read, ShareMode::DenyWrite, 0},
      {OpenMode::Read, ShareMode::DenyWrite, OpenMode::Truncate, ShareMode::DenyNone, EBUSY},
      {OpenMode::ReadWrite, ShareMode::DenyWrite, OpenMode::Read, ShareMode::DenyWrite, EBUSY},
      {OpenMode::ReadWrite, ShareMode::DenyWrite, OpenMode::Read, ShareMode::DenyNone, 0},
      {OpenMode::Read, ShareMode::DenyReadWrite, OpenMode::Read, ShareMode::DenyNone, EBUSY},
      {OpenMode::Read, ShareMode::DenyNone, OpenMode::Read, ShareMode::DenyReadWrite, EBUSY},
  };
  // Each side's mode is checked against what the other denies. In the third row the second opener
  // only reads, but denies the writing that the first one already does; in the last row the first
  // denies nothing and the second is refused for denying reads.
  TempDirectory directory;
  const std::string path = directory / "file";
  writeFile(path, "kept");
  for (const auto& c : cases) {
    // The first opener is another process that keeps the file open while the second one tries.
    ChildProcess first([&](Peer& parent) {
      os::File file;
      ASSERT_EQ(file.open(path, c.firstMode, c.firstShare), 0);
      parent.notifyAndHang();
    });
    ASSERT_TRUE(first.await());
    EXPECT_EQ(os::File().open(path, c.secondMode, c.secondShare), c.answer) << &c - cases;
  }
  // The refused Truncate must not have emptied the file before it was turned down.
  EXPECT_EQ(readFile(path), hex("'kept'"));
}

TEST(ReplaceFile, KeepsTheOldContentUnlessEveryStepSucceeds) {
  TempDirectory directory;
  const std::string path = directory / "file";
  writeFile(path, "old");
  for (const FileOperation step : {FileOperation::Create, FileOperation::Write, FileOperation::Sync,
                                   FileOperation::Close, FileOperation::Rename}) {
    // Each round breaks one step; the old content must stay and no temporary file may be left
    // beside it.
    const FileFaults fault(step, "");
    EXPECT_EQ(os::replaceFile(path, hex("'new'")), EIO);
    EXPECT_EQ(readFile(path), hex("'old'"));
    EXPECT_THAT(filesIn(directory.path()), ElementsAre("file"));
  }
  EXPECT_EQ(os::replaceFile(path, hex("'new'")), 0);
  EXPECT_EQ(readFile(path), hex("'new'"));
}

// A list of names behind a header record, "H", with each operation opening the file in the mode
// that it needs.
class NameList : public KOVListFile {
 public:
  explicit NameList(const TempDirectory& directory) : KOVListFile(directory.location(), "list") {
    const KOVIndexID header("H");
    iCreate(Persistent(header));
  }
  using KOVListFile::iCompress;

  bool append(const KOVIndexID& name) {
    openAppend();
    const bool written = write(Persistent(name));
    close();
    return written;
  }

  // Names the valid records in file order. Removed records are read too but left out, and a loop
  // that stops before the end of the file shows as "damaged".
  std::string validNames() {
    openRO();
    iSkipHeader();
    std::string names;
    for (KOVIndexID name; read(Persistent(name));) names += isValid() ? name.str() + " " : "";
    return names + (atEnd() ? "" : "damaged");
  }
};

TEST(ListFile, RewritesRemovesAndCompresses) {
  TempDirectory directory;
  NameList list(directory);
  list.append(KOVIndexID("ab"));
  // After an append this is where the new record begins, which removeAt and write take as their
  // position.
  const std::int32_t first = list.get_offset();
  list.append(KOVIndexID("cd"));
  const std::int32_t second = list.get_offset();

  const KOVIndexID sameLength("xy"), longer("xyz");
  list.openRW();
  EXPECT_TRUE(list.removeAt(first));
  // A record can be rewritten in place only at its own length, as a longer one would run into what
  // follows.
  EXPECT_FALSE(list.write(Persistent(longer), second));
  EXPECT_TRUE(list.write(Persistent(sameLength), second));
  list.close();
  EXPECT_EQ(list.validNames(), "xy ");

  list.iCompress();
  // A record has its length, the complement of it, 'V' and the data: 3 and FCFFFFFF for the
  // header, 4 and FBFFFFFF for "xy". The name inside has a length that counts its own two bytes.
  // The removed record has gone.
  EXPECT_EQ(readFile(list.path()),
            hex("03000000 FCFFFFFF 'V' 0300 'H'   04000000 FBFFFFFF 'V' 0400 'xy'"));
}

TEST(ListFile, TellsAnUnfinishedAppendFromDamage) {
  TempDirectory directory;
  NameList list(directory);
  list.append(KOVIndexID("ab"));
  list.append(KOVIndexID("longname"));
  const std::size_t last = list.get_offset();
  Bytes whole = readFile(list.path());

  // Cuts the last record at every place, from nothing of it to all but one byte. Each rest counts
  // as an append that never finished, and the next append takes its place.
  for (std::size_t length = last; length < whole.size(); ++length) {
    writeFile(list.path(), ByteView(whole).first(length));
    EXPECT_EQ(list.validNames(), "ab ");
    list.append(KOVIndexID("c"));
    EXPECT_EQ(list.validNames(), "ab c ");
  }

  // Changes the length but not its complement. The record is all there, so this is damage, and
  // neither appending nor compressing may go on over it.
  whole[last + 1] ^= 1;
  writeFile(list.path(), whole);
  EXPECT_EQ(list.validNames(), "ab damaged");
  EXPECT_FALSE(list.append(KOVIndexID("c")));
  EXPECT_RAISES(list.iCompress(), Error::FileRead);
}

// Reads through a mapping must answer as reads of the file do, whatever happens to the file.
class MappedFile : public testing::Test {
 protected:
  static constexpr std::size_t kPage = 4096;
  // Five pages and a piece, so that the last page is only partly filled by the file.
  static constexpr std::size_t kSize = 5 * kPage + 100;

  MappedFile() {
    for (std::size_t at = 0; at < kSize; ++at)
      content_.push_back(static_cast<std::uint8_t>(at * 7));
    writeFile(path_, content_);
    EXPECT_EQ(file_.open(path_, OpenMode::Read), 0);
    file_.mapForReading();
    // Without a mapping the tests would pass on plain reads and prove nothing.
    EXPECT_TRUE(isMapped(path_));
  }

  // The system lists each mapping of this process on a line that ends with the path of its file.
  static bool isMapped(const std::string& path) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
      if (line.ends_with(" " + path)) return true;
    }
    return false;
  }

  // What a read answers, and what it finds.
  std::pair<os::ReadResult, Bytes> read(std::uint64_t offset, std::size_t size) const {
    Bytes bytes(size);
    const os::ReadResult result = file_.readAt(offset, bytes);
    // Drops the bytes that were not read, so that a short read compares as short.
    bytes.resize(result.count);
    return {result, bytes};
  }

  Bytes contentAt(std::size_t offset, std::size_t size) const {
    return copyOf(slice(ByteView(content_), offset, size));
  }

  TempDirectory directory_;
  std::string path_ = directory_ / "file";
  Bytes content_;
  os::File file_;
};

TEST_F(MappedFile, ReadsWhatTheFileHoldsAndWhatComesLater) {
  // Starts ten bytes before a page boundary and ends in the fourth page.
  EXPECT_EQ(read(kPage - 10, 3 * kPage).second, contentAt(kPage - 10, 3 * kPage));
  EXPECT_EQ(read(kSize - 50, 50).second, contentAt(kSize - 50, 50));

  // Bytes written by another opener show, and so do those beyond the size that was mapped.
  const Bytes more(300, 0xA5);
  os::File writer;
  ASSERT_EQ(writer.open(path_, OpenMode::ReadWrite), 0);
  ASSERT_EQ(writer.writeAt(2 * kPage, more), 0);
  ASSERT_EQ(writer.writeAt(kSize, more), 0);
  EXPECT_EQ(read(2 * kPage, more.size()).second, more);
  // The last 100 bytes that were mapped and the 300 after them must come as one read without a
  // seam.
  EXPECT_EQ(read(kSize - 100, 400).second, [&] {
    Bytes expected = contentAt(kSize - 100, 100);
    expected.insert(expected.end(), more.begin(), more.end());
    return expected;
  }());
  const auto [result, bytes] = read(kSize + 200, 200);
  // The file now ends at kSize + 300, so only 100 of the 200 bytes exist.
  EXPECT_EQ(result.count, 100);
  EXPECT_EQ(result.error, 0);
}

TEST_F(MappedFile, MeetsACutAsTheFileWouldNotAsAFault) {
  EXPECT_EQ(read(3 * kPage, kPage).second, contentAt(3 * kPage, kPage));  // mapped in
  // Each cut is lower than the last: inside a page, on a boundary, and down to nothing.
  for (const std::size_t cut : {3 * kPage + 10, kPage, std::size_t{0}}) {
    SCOPED_TRACE(cut);
    ASSERT_EQ(truncate(path_.c_str(), static_cast<off_t>(cut)), 0);
    // Past the cut, in another thread too, since a fault is caught where it happens.
    std::thread([&] {
      const auto [result, bytes] = read(4 * kPage, 100);
      EXPECT_EQ(result.count, 0);
      EXPECT_EQ(result.error, 0);
    }).join();
    const auto [result, bytes] = read(0, kSize);
    // Exactly the bytes before the cut, and no zeros from the rest of its page.
    EXPECT_EQ(bytes, contentAt(0, cut));
    EXPECT_EQ(result.error, 0);
  }
}

TEST_F(MappedFile, AnswersAsAReadOfTheFileWhenItIsCutOrRewritten) {
  // A reader of the same file without a mapping says what the mapped one must answer.
  os::File plain;
  ASSERT_EQ(plain.open(path_, OpenMode::Read), 0);
  const auto expectSameAnswers = [&](std::uint64_t offset, std::size_t size) {
    SCOPED_TRACE(testing::Message() << "reading " << size << " at " << offset);
    Bytes expected(size);
    const os::ReadResult answer = plain.readAt(offset, expected);
    expected.resize(answer.count);
    const auto [result, bytes] = read(offset, size);
    EXPECT_EQ(result.count, answer.count);
    EXPECT_EQ(result.error, answer.error);
    EXPECT_EQ(bytes, expected);
  };
  expectSameAnswers(3 * kPage, kPage);  // mapped in

  // Cut inside a page by another process. The system fills the rest of the page with zeros, and
  // a read of them does not fault.
  ChildProcess cutter([&](Peer&) { ASSERT_EQ(truncate(path_.c_str(), 3 * kPage + 10), 0); });
  ASSERT_EQ(cutter.wait(), 0);
  expectSameAnswers(3 * kPage, 100);
  // The read begins right at the cut, where a zero byte in memory would look like content; the
  // answer has to be a count of 0.
  expectSameAnswers(3 * kPage + 10, 1);

  // Emptied and written again, shorter, by another opener.
  os::File writer;
  ASSERT_EQ(writer.open(path_, OpenMode::Truncate), 0);
  ASSERT_EQ(writer.writeAt(0, Bytes(kPage + 20, 0x5A)), 0);
  // Only 20 of these bytes exist now, and they are new ones.
  expectSameAnswers(kPage, 100);
  expectSameAnswers(0, kSize);
}

TEST_F(MappedFile, CatchesTheFaultOfACutThatComesDuringARead) {
  // A reader that is already copying when the file is cut meets the fault: here the lease that
  // would have told of the cut is simply given up before it.
  int descriptor = -1;
  // Looks through the process's descriptors for the one whose link is the path, since the lease
  // belongs to that open file.
  for (int candidate = 0; candidate < 1024 && descriptor < 0; ++candidate) {
    char link[64] = {};
    const std::string name = "/proc/self/fd/" + std::to_string(candidate);
    if (readlink(name.c_str(), link, sizeof link - 1) > 0 && link == path_) descriptor = candidate;
  }
  ASSERT_EQ(fcntl(descriptor, F_SETLEASE, F_UNLCK), 0);
  ASSERT_EQ(truncate(path_.c_str(), kPage), 0);
  // The page lies past the cut, so touching it raises SIGBUS in this thread; the read has to end
  // as one at the end of the file.
  std::thread([&] {
    const auto [result, bytes] = read(3 * kPage, 100);
    EXPECT_EQ(result.count, 0);
    EXPECT_EQ(result.error, 0);
  }).join();
  EXPECT_EQ(read(0, kSize).second, contentAt(0, kPage));
}

TEST_F(MappedFile, MapsNoFileThatIsOpenForWriting) {
  const std::string other = directory_ / "other";
  writeFile(other, content_);
  os::File writer;
  // The system grants no read lease on a file that is open for writing, so a cut could not be
  // announced, and the reader must do without a mapping.
  ASSERT_EQ(writer.open(other, OpenMode::ReadWrite), 0);
  os::File reader;
  ASSERT_EQ(reader.open(other, OpenMode::Read), 0);
  reader.mapForReading();
  EXPECT_FALSE(isMapped(other));
}

TEST_F(MappedFile, LeavesABusSignalThatWasSentToEndTheProcess) {
  // Not a fault: nothing comes again once the catcher returns, so the catcher must not swallow it.
  // It ends the child, or reaches whoever caught it before (a sanitizer, which ends it too).
  ChildProcess child([&](Peer&) { std::raise(SIGBUS); });
  EXPECT_NE(child.wait(), 0);
}

TEST_F(MappedFile, KeepsReadingAFileThatWasReplaced) {
  writeFile(path_ + ".new", "other");
  ASSERT_EQ(os::renameFile(path_ + ".new", path_), 0);
  // Renaming changes what the path names, not the file that is open, so the old content is still
  // read.
  EXPECT_EQ(read(kPage, 2 * kPage).second, contentAt(kPage, 2 * kPage));
}

TEST_F(MappedFile, LeavesTheFaultsOfOthersAlone) {
  // A fault outside every mapping of a file ends the process as before.
  ChildProcess child([&](Peer&) {
    const std::string other = directory_ / "other";
    writeFile(other, Bytes(2 * kPage, 1));
    const int descriptor = ::open(other.c_str(), O_RDWR);
    // Volatile, so that the read below really takes place.
    auto* bytes = static_cast<volatile std::uint8_t*>(
        mmap(nullptr, 2 * kPage, PROT_READ, MAP_SHARED, descriptor, 0));
    ASSERT_EQ(ftruncate(descriptor, 0), 0);
    // Nothing is behind this page after the cut. The fault is in a mapping that no os::File made,
    // and must not be caught as if it were.
    std::printf("%d\n", bytes[kPage]);
  });
  EXPECT_NE(child.wait(), 0);
}

TEST(FileName, HasPathNameAndExtension) {
  OsClFilename file("/a.b", "c.d.txt");
  EXPECT_EQ(file.name(), "c.d");
  EXPECT_EQ(file.extension(), "txt");
  // Taking "txt" away leaves "c.d", so "d" is now the extension, which is why "e" then gives
  // "e.d".
  file.setExtension("");
  file.setName("e");
  file.setPath("/x/");
  EXPECT_EQ(file.text(), "/x/e.d");
  // A leading dot starts no extension, nor does one in the folder's name.
  EXPECT_EQ(OsClFilename("/a.b/.hidden").extension(), "");
}

}  // namespace
}  // namespace orn::test
