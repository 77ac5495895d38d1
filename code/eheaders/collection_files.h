// The three work files in which a collection notes its documents for the steps at its end.
//
// Each begins with its name, a zero byte, and blanks up to the length of its header. A failed write
// or read shows in the stream's `fail`.
#pragma once

#include <array>
#include <optional>

#include "code/eheaders/id_map_buffer.h"
#include "platform/services/file_stream.h"

namespace orn {

struct CollectionFile {
  void writeHeader(KOVFstream& file) const;
  void skipHeader(KOVFstream& file) const;

  std::string_view name;
  std::size_t headerLength;
};

// A file of document numbers in records of 16 bytes.
//
//   0 or 4   the number, big-endian so that records sort by it; the other four bytes are zero
//   8        a mark
//   9        four blanks and three zero bytes
struct NumberFile : CollectionFile {
  static constexpr std::size_t kRecordLength = 16;

  struct Record {
    std::uint32_t number;
    bool isMarked;
  };

  void write(KOVFstream& file, std::uint32_t number) const;
  // Nothing at the end of the file, and after a failure; a torn record is one.
  std::optional<Record> read(KOVFstream& file) const;

  std::size_t numberOffset;
  char mark;
};

// Deleted and replaced documents, in no order; the same sorted; and cancelled ones, ascending.
inline constexpr NumberFile kRemovedFile{{"orndlo1", 16}, 0, 'D'};
inline constexpr NumberFile kSortedRemovedFile{{"ornsdlo", 16}, 0, 'D'};
inline constexpr NumberFile kCancelledFile{{"orndln1", 16}, 4, 'Y'};

// The documents that were indexed, in ascending order of their numbers. Little-endian:
//
//   0  number      4  word count      8  length of this field and the id (2 bytes)      10  id
struct DocumentFile : CollectionFile {
  using IdStorage = std::array<char, kMaxIdLength>;

  static void write(KOVFstream& file, const IdMapEntry& document);
  // As above. The entry's id lies in `id`.
  static std::optional<IdMapEntry> read(KOVFstream& file, IdStorage& id);
};

inline constexpr DocumentFile kIndexedFile{{"ornexin", 22}};

}  // namespace orn
