// Writing and reading runs. They follow each other in the file:
//
//   run     lists, then a zero byte
//   list    size of the key (1 byte), the key in two-byte form, groups, then a zero byte
//   group   size of the positions (1 byte), document (4), the packed positions
#include "modules/common/store/run_file.h"

#include <string_view>

#include "code/eheaders/logical_files.h"
#include "modules/common/store/key_dictionary.h"
#include "platform/services/errors.h"

namespace orn {
namespace {

constexpr std::string_view kFileName = "ornwor1";
constexpr std::size_t kBufferSize = 32 * 1024;
constexpr std::size_t kLongestRecord = 1 + kMaxWordLength;
constexpr std::uint8_t kEnd = 0;

class RunWriter {
 public:
  RunWriter(os::File& file, std::uint64_t& fileSize) : file_(file), fileSize_(fileSize) {}

  // Has room for one record.
  ByteWriter& out() {
    if (out_.remaining() < kLongestRecord) flush();
    return out_;
  }

  void flush() {
    if (file_.writeAt(fileSize_, out_.written()) != 0) raise(Error::FileWrite, kFileName);
    fileSize_ += out_.position();
    out_ = ByteWriter(buffer_);
  }

 private:
  os::File& file_;
  std::uint64_t& fileSize_;
  Bytes buffer_ = Bytes(kBufferSize);
  ByteWriter out_{buffer_};
};

class RunReader final : public ListSource {
 public:
  RunReader(const os::File& file, std::uint64_t start) : file_(file), bufferStart_(start) {}

  bool nextList(std::u16string& key) override {
    const std::uint8_t size = startRecord();
    fromTwoByteForm(in_.bytes(size), key);
    return size != kEnd;
  }

  bool nextGroup(PositionGroup& group) override {
    const std::uint8_t size = startRecord();
    if (size == kEnd) return false;
    group.document = in_.le<std::uint32_t>();
    group.packed = in_.bytes(size);
    return true;
  }

 private:
  // Brings the whole of the next record into the buffer, and takes its first byte.
  std::uint8_t startRecord() {
    if (in_.remaining() < kLongestRecord) {
      bufferStart_ += in_.position();
      const os::ReadResult read = file_.readAt(bufferStart_, buffer_);
      if (read.error != 0 || read.count == 0) raise(Error::FileRead, kFileName);
      in_ = ByteReader(ByteView(buffer_).first(read.count));
    }
    return in_.byte();
  }

  const os::File& file_;
  std::uint64_t bufferStart_;
  Bytes buffer_ = Bytes(kBufferSize);
  ByteReader in_;
};

}  // namespace

void RunFile::addRun(ListSource& lists) {
  if (!file_.isOpen()) file_ = g_lopen(ctl_, kFileName, os::OpenMode::Truncate);
  if (!file_.isOpen()) raise(Error::FileCreate, kFileName);
  runStarts_.push_back(size_);
  RunWriter run(file_, size_);
  Bytes word;
  for (std::u16string key; lists.nextList(key);) {
    toTwoByteForm(key, word);
    ByteWriter& head = run.out();
    head.byte(static_cast<std::uint8_t>(word.size()));
    head.bytes(word);
    for (PositionGroup group; lists.nextGroup(group);) {
      ByteWriter& out = run.out();
      out.byte(static_cast<std::uint8_t>(group.packed.size()));
      out.le<std::uint32_t>(group.document);
      out.bytes(group.packed);
    }
    run.out().byte(kEnd);
  }
  run.out().byte(kEnd);
  run.flush();
}

ListSources RunFile::runs() const {
  ListSources runs;
  for (const std::uint64_t start : runStarts_) {
    runs.push_back(std::make_unique<RunReader>(file_, start));
  }
  return runs;
}

}  // namespace orn
