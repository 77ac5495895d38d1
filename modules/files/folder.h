// The documents of the "files" library: the regular files below one folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/documents/library_exits.h"
#include "platform/os/descriptor.h"

namespace orn::files {

using os::Descriptor;

// How an access went; `message` says why it failed.
struct Outcome {
  OrnDocumentStatus status = ORN_DOCUMENT_AVAILABLE;
  const char* message = "";

  bool ok() const { return status == ORN_DOCUMENT_AVAILABLE; }
};

// A file open for reading.
class Document {
 public:
  Outcome open(const Descriptor& directory, const std::string& name);
  // `length` is 0 at the end.
  Outcome read(std::span<char> buffer, std::size_t& length);

 private:
  Descriptor file_;
  std::uint64_t size_ = 0;
  std::uint64_t position_ = 0;
  bool atEnd_ = false;
};

// A document id is a path below the folder, with backslashes between its names. It is walked name
// by name and no symbolic link is followed, so nothing outside the folder can be reached.
class Folder {
 public:
  explicit Folder(std::string path) : path_(std::move(path)) {}

  Outcome open(std::string_view id, Document& document);

 private:
  Outcome enter(std::string_view group);

  std::string path_;
  // Ids arrive sorted, so the directory of the last one is kept open.
  std::string group_;
  Descriptor directory_;
};

}  // namespace orn::files
