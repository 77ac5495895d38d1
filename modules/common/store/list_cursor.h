// Reading a stored list: its documents span by span, and their positions on demand.
#pragma once

#include <cstdint>

#include "code/eheaders/occurrences.h"
#include "code/eheaders/spans.h"
#include "modules/common/store/data_set_calls.h"
#include "modules/common/store/document_set.h"
#include "modules/common/store/key_dictionary.h"

namespace orn {

// The areas that lists are read into. Any number of cursors can share them.
struct ListReadAreas {
  explicit ListReadAreas(SystemCtlBlk& ctl) : ctl(ctl) {}

  SystemCtlBlk& ctl;
  OwnedArea<SpanBuffer> span;
  OwnedArea<OccurrenceOutput> groups;
};

// Holds one span of a list, and moves only forward until it is rewound.
class ListCursor {
 public:
  // `buffer` is the read buffer of DOX and COX to use. Lists that are read side by side are faster
  // with different ones.
  ListCursor(ListReadAreas& areas, const StoredList& list, std::uint32_t buffer = 1)
      : areas_(&areas), list_(list), buffer_(buffer) {}

  const StoredList& list() const { return list_; }

  // Moves to the first span of the list from `from` on, and answers its number or kNoSpan.
  std::uint32_t seek(std::uint32_t from) {
    if (!started_ || span_ < from) readSpan(from);
    return span_;
  }
  void rewind() { started_ = false; }

  const SpanBits& documents() const { return documents_; }

  // Calls visit(index, packed) for the position groups of the span's wanted documents, in order.
  template <typename Visit>
  void forEachGroup(const SpanBits& wanted, Visit visit) const;

 private:
  friend class GroupReader;

  void readSpan(std::uint32_t from);

  ListReadAreas* areas_;
  StoredList list_;
  std::uint32_t buffer_;
  SpanBookmark bookmark_;
  bool started_ = false;
  bool hasMore_ = false;
  std::uint32_t span_ = kNoSpan;
  ListPosition occurrences_ = kNoList;
  SpanBits documents_;
  std::uint32_t documentCount_ = 0;  // of documents_
};

// The position groups of the documents with an index from `first` to `last` in a cursor's span.
// Of the readers that share their areas only the latest may be used.
class GroupReader {
 public:
  GroupReader(const ListCursor& cursor, std::uint32_t first, std::uint32_t last);
  // Of all the documents of the span.
  explicit GroupReader(const ListCursor& cursor);

  bool next() {
    if (groups_.atEnd() && !readMore()) return false;
    const std::uint8_t header = groups_.byte();
    packed_ = groups_.bytes(groupLength(header));
    if (groupBeginsDocument(header)) index_ = documents_.next();
    if (index_ == kDocumentsPerSpan) raiseDamaged(name_);
    return true;
  }

  std::uint32_t index() const { return index_; }
  ByteView packed() const { return packed_; }

 private:
  // `skipped` counts the span's documents below `first`, and `end` those up to the last one read.
  GroupReader(const ListCursor& cursor, std::uint32_t first, std::uint32_t skipped,
              std::uint32_t end);
  void read(ListRead mode, ReadOptions options);
  bool readMore();

  const ListCursor& cursor_;
  DataSetName name_;
  bool hasMore_ = false;
  ByteReader groups_;
  SpanBits::Walk documents_;
  std::uint32_t index_ = kDocumentsPerSpan;
  ByteView packed_;
};

template <typename Visit>
void ListCursor::forEachGroup(const SpanBits& wanted, Visit visit) const {
  if (documents_.isWithin(wanted)) {
    for (GroupReader groups(*this); groups.next();) visit(groups.index(), groups.packed());
    return;
  }
  const SpanBits chosen = documents_ & wanted;
  const auto read = [&](std::uint32_t first, std::uint32_t last) {
    for (GroupReader groups(*this, first, last); groups.next();) {
      if (chosen.contains(groups.index())) visit(groups.index(), groups.packed());
    }
  };
  // Reading a document on its own costs about as much as passing over this many.
  constexpr std::uint32_t kCostOfOneRead = 16;
  if (chosen.count() * kCostOfOneRead <= documentCount_) {
    chosen.forEach([&](std::uint32_t index) { read(index, index); });
  } else {
    read(SpanBits::Walk(chosen, 0).next(), chosen.last());
  }
}

}  // namespace orn
