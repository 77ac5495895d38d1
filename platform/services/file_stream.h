// A buffered file with one position for reading and writing, and helpers for directories.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/os/file.h"
#include "platform/services/persistency.h"
#include "platform/services/values.h"

namespace orn {

// Raises nothing. An operation that fails answers false and sets `fail`, which sticks until
// `clear` or the next `open`; so does reading past the end, which also sets `eof`.
class KOVFstream final : public KOVMediaInterface {
 public:
  explicit KOVFstream(std::string name = {}) : name_(std::move(name)) {}
  ~KOVFstream() override { close(); }

  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }

  // The position is at the start. A stream that is open is closed first.
  bool open(os::OpenMode mode, std::optional<os::ShareMode> share = std::nullopt);
  bool isOpen() const { return file_.isOpen(); }
  // Flushes and closes; false when either fails or a write has failed since `open`.
  bool close();

  void putBytes(ByteView bytes) override;
  void getBytes(ByteSpan bytes) override;
  // Up to the end of the file, which is no failure here. Returns the count.
  std::size_t readSome(ByteSpan bytes);
  // The next line without its "\n" or "\r\n"; false and `eof`, but not `fail`, when none is left.
  bool getline(std::string& line);

  bool flush();  // to the system: safe from a kill
  bool sync();   // to the disk: safe from a power cut, the name of a new file included
  bool truncate(std::uint64_t size);

  std::uint64_t tell() const { return position_; }
  bool seek(std::uint64_t position);
  bool seekEnd();
  std::uint64_t size();  // whether open or not; 0 for a missing file

  bool eof() const { return eof_; }
  int error() const { return error_; }  // the errno value behind `fail`, if there is one
  void clear();

  // These three go by the name.
  bool exists() const { return os::exists(name_); }
  bool remove();
  bool rename(const std::string& newName);  // see os::renameFile; the stream keeps its name

 private:
  static constexpr std::size_t kBufferSize = 32 * 1024;

  bool succeeded(int error);
  bool written(int error);
  bool fillBuffer();
  ByteSpan buffer();
  ByteView bufferedAhead();

  std::string name_;
  os::File file_;
  std::uint64_t position_ = 0;

  // The buffer mirrors `buffered_` bytes of the file from `bufferStart_` on.
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::uint64_t bufferStart_ = 0;
  std::size_t buffered_ = 0;
  bool dirty_ = false;

  bool writable_ = false;
  bool mayBeNew_ = false;
  bool lostWrite_ = false;
  bool eof_ = false;
  int error_ = 0;
};

struct KOVDirectoryService {
  // With its missing parents; one that exists is fine. Raises 1007.
  static void create(const KOVLocation& directory);
  // The copy is on disk on return, and replaces `to` in one step. Raises 1002 or 1003.
  static void copyFile(const std::string& from, const std::string& to);
};

}  // namespace orn
