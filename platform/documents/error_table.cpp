// The indexing messages of an index, in the file "orndocer.dat".
//
//   "ORNDOCER"
//   count     4 bytes, little-endian
//   end       8 bytes: where the last entry ends. Anything behind it is an unfinished append.
//   entries   each three fields, the id, the reason and the text: a length byte and the bytes
#include "platform/documents/error_table.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include "platform/services/buffer.h"
#include "platform/services/file_stream.h"

namespace orn {
namespace {

constexpr char kFileName[] = "orndocer.dat";
constexpr char kNewFileName[] = "ornde$tm.p$$";
constexpr std::string_view kEyeCatcher = "ORNDOCER";

// Added entries beyond 1 MiB wait in a file.
constexpr std::size_t kSegmentSize = 64 * 1024;
constexpr std::size_t kSegmentCount = 16;

struct Header {
  static constexpr std::uint64_t kSize = 20;

  std::uint32_t count = 0;
  std::uint64_t end = kSize;
};

void open(KOVFstream& file, os::OpenMode mode) {
  if (!file.open(mode)) raise(Error::FileOpen, file.name());
}

void syncAndClose(KOVFstream& file) {
  if (!file.sync()) raise(Error::FileWrite, file.name());
  if (!file.close()) raise(Error::FileClose, file.name());
}

void writeHeader(KOVFstream& file, const Header& header) {
  file.seek(0);
  file.putBytes(asBytes(kEyeCatcher));
  file.put(header.count);
  file.put(header.end);
}

Header readHeader(KOVFstream& file) {
  std::array<std::uint8_t, kEyeCatcher.size()> eyeCatcher{};
  Header header;
  file.getBytes(eyeCatcher);
  file.get(header.count);
  file.get(header.end);
  if (file.fail() || asText(eyeCatcher) != kEyeCatcher || header.end < Header::kSize ||
      header.end > file.size()) {
    raise(Error::FileRead, file.name());
  }
  return header;
}

std::string storedForm(std::string_view id, std::string_view reason, std::string_view text) {
  std::string stored;
  for (std::string_view field : {id, reason, text}) {
    field = field.substr(0, KOVDocumentErrorTable::kMaxText);
    stored += static_cast<char>(field.size());
    stored += field;
  }
  return stored;
}

std::string readField(KOVFstream& file) {
  std::string field(file.get<std::uint8_t>(), '\0');
  file.getBytes(asWritableBytes(field));
  return field;
}

void replaceTable(const KOVLocation& directory, const std::vector<KOVDETDocEntry>& entries) {
  std::string stored;
  for (const KOVDETDocEntry& entry : entries) {
    stored += storedForm(entry.id, entry.reason, entry.text);
  }
  KOVFstream file(directory + kNewFileName);
  open(file, os::OpenMode::Truncate);
  writeHeader(file, {static_cast<std::uint32_t>(entries.size()), Header::kSize + stored.size()});
  file.putBytes(asBytes(stored));
  syncAndClose(file);
  if (!file.rename(directory + kFileName)) raise(Error::FileRename, file.name());
}

}  // namespace

void KOVDETDocEntryList::write(KOVBuffer& out) const {
  for (const KOVDETDocEntry& entry : *this) {
    const NoFlushRegion together(out);
    out.startGroup(Item::Message);
    out.putChars(Item::DocumentId, entry.id);
    out.putChars(Item::MessageReason, entry.reason);
    out.putChars(Item::MessageText, entry.text);
    out.endGroup(Item::Message);
  }
}

void KOVDocumentErrorTable::init(KOVQZEnvironment& /*environment*/,
                                 const KOVLocation& dataDirectory) {
  init(dataDirectory);
}

void KOVDocumentErrorTable::init(const KOVLocation& dataDirectory) { directory_ = dataDirectory; }

void KOVDocumentErrorTable::add(const KOVDocumentID& id, const char* reason, const char* text) {
  if (!added_) added_ = std::make_unique<KOVParserBuffer>(kSegmentSize, kSegmentCount, &directory_);
  added_->append(storedForm(id.view(), reason ? reason : "", text ? text : ""));
  ++addedCount_;
}

std::uint32_t KOVDocumentErrorTable::append() {
  const std::unique_ptr<KOVParserBuffer> added = std::move(added_);
  const std::uint32_t addedCount = std::exchange(addedCount_, 0);

  KOVFstream file(directory_ + kFileName);
  if (!file.exists()) replaceTable(directory_, {});
  open(file, os::OpenMode::ReadWrite);
  Header header = readHeader(file);

  file.seek(header.end);
  while (added && !added->drained()) file.putBytes(asBytes(added->take()));
  if (!file.sync()) raise(Error::FileWrite, file.name());

  header = {header.count + addedCount, file.tell()};
  writeHeader(file, header);
  syncAndClose(file);
  return header.count;
}

void KOVDocumentErrorTable::read(KOVDETDocEntryList& list) const {
  KOVFstream file(directory_ + kFileName);
  if (!file.exists()) return;
  open(file, os::OpenMode::Read);
  const Header header = readHeader(file);
  for (std::uint32_t i = 0; i < header.count && !file.fail(); ++i) {
    list.push_back({readField(file), readField(file), readField(file)});
  }
  if (file.fail() || file.tell() != header.end) raise(Error::FileRead, file.name());
}

void KOVDocumentErrorTable::deleteAll() {
  const std::string path = directory_ + kFileName;
  const int error = os::removeFile(path);
  if (error == ENOENT) return;
  if (error != 0 || os::syncDirectory(directory_.str()) != 0) raise(Error::FileRemove, path);
}

void KOVDocumentErrorTable::deleteEntries(const KOVDETDocEntryEqualityList& entries,
                                          std::uint32_t& remaining) {
  KOVDETDocEntryList list;
  read(list);
  const auto isListed = [&](const KOVDETDocEntry& entry) {
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
  };
  if (std::erase_if(list, isListed) > 0) replaceTable(directory_, list);
  remaining = static_cast<std::uint32_t>(list.size());
}

}  // namespace orn
