// Occurrence lists (COX): for one span, document after document, where something occurs.
//
// A list doesn't store its documents: its k-th document is the k-th set bit of the span's bitmap.
#pragma once

#include "code/eheaders/caller_area.h"
#include "code/eheaders/data_sets.h"
#include "code/eheaders/list_access.h"
#include "code/eheaders/packed_occurrences.h"

namespace orn {

// An area that holds either occurrences of 8 bytes each, or packed groups.
class OccurrenceArea : public CallerArea {
 public:
  static constexpr std::size_t kOccurrenceSize = 8;
  static constexpr std::size_t kUsualSize = kHeaderSize + 16384;
  static constexpr std::size_t sizeFor(std::size_t occurrences) {
    return kHeaderSize + occurrences * kOccurrenceSize;
  }

  void clear() {
    set(Field::Count, 0);
    set(Field::Used, 0);
  }

  std::size_t count() const { return get(Field::Count); }
  std::size_t capacity() const { return get(Field::Capacity); }
  bool full() const { return count() == capacity(); }

  ByteView groups() const { return slice(data(), 0, used()); }
  std::size_t room() const { return data().size() - used(); }
  void addGroups(ByteView whole) {
    storeBytes(data(), used(), whole);
    set(Field::Used, used() + whole.size());
  }

 protected:
  OccurrenceArea(ByteSpan bytes, std::string_view eyeCatcher) : CallerArea(bytes, eyeCatcher) {
    set(Field::Capacity, data().size() / kOccurrenceSize);
  }

  std::size_t used() const { return get(Field::Used); }
  ByteSpan place(std::size_t index) const {
    return slice(data(), index * kOccurrenceSize, kOccurrenceSize);
  }
};

// The writer's input. An occurrence: document (2 bytes), key 1 (2), key 2, key 3, 2 unused.
class OccurrenceInput : public OccurrenceArea {
 public:
  explicit OccurrenceInput(ByteSpan bytes) : OccurrenceArea(bytes, "*DSAPOCCI BUFFER") {}

  void add(const Occurrence& occurrence) {
    const std::size_t index = count();
    ByteWriter out(place(index));
    out.le<std::uint16_t>(occurrence.document);
    out.le<std::uint16_t>(occurrence.key1);
    out.byte(occurrence.key2);
    out.byte(occurrence.key3);
    out.le<std::uint16_t>(0);
    set(Field::Count, index + 1);
    set(Field::Used, (index + 1) * kOccurrenceSize);
  }
  Occurrence operator[](std::size_t index) const {
    ByteReader in(place(index));
    return {in.le<std::uint16_t>(), in.le<std::uint16_t>(), in.byte(), in.byte()};
  }
};

// The reader's output. An occurrence: document (2 bytes), key 3, key 2, key 1 (2), flag, 1 unused.
class OccurrenceOutput : public OccurrenceArea {
 public:
  explicit OccurrenceOutput(ByteSpan bytes) : OccurrenceArea(bytes, "*DSAGOCCI BUFFER") {}

  void add(const Occurrence& occurrence) {
    const std::size_t index = count();
    ByteWriter out(place(index));
    out.le<std::uint16_t>(occurrence.document);
    out.byte(occurrence.key3);
    out.byte(occurrence.key2);
    out.le<std::uint16_t>(occurrence.key1);
    out.byte(occurrence.flag);
    out.byte(0);
    set(Field::Count, index + 1);
  }
  Occurrence operator[](std::size_t index) const {
    ByteReader in(place(index));
    Occurrence occurrence;
    occurrence.document = in.le<std::uint16_t>();
    occurrence.key3 = in.byte();
    occurrence.key2 = in.byte();
    occurrence.key1 = in.le<std::uint16_t>();
    occurrence.flag = in.byte();
    return occurrence;
  }
};

enum class OccurrenceForm : char { Unpacked = 'N', Groups = 'Y' };

// Appends the occurrences or groups of `input`, which must not be empty. An occurrence equal to the
// one before is dropped. `position` receives the position of a new list, and otherwise 0.
std::uint16_t dsapocci(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc, OccurrenceForm form,
                       ListWrite mode, const OccurrenceInput& input, ListPosition& position);

// Fills `output` from the list at `position`. `kRcPartial`: it is full and more is wanted.
// Options: Section and Buffer; to start, also Bitmap and First, or RawGroups with SkipDocuments
// and DeliverDocuments. Raw groups are checked for their lengths only.
//
// Starting again in the same list at a later document costs only the distance between the two.
std::uint16_t dsagocci(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc, ListPosition position,
                       ListRead mode, OccurrenceOutput& output, ReadOptions options = {});

}  // namespace orn
