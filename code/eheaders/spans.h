// Document lists (DOX): sets of document numbers, stored span by span.
#pragma once

#include "code/eheaders/caller_area.h"
#include "code/eheaders/data_sets.h"
#include "code/eheaders/list_access.h"

namespace orn {

inline constexpr std::uint32_t kMaxSpanNumber = 0x1FFFFF;
inline constexpr std::uint32_t kNoSpanValue = 0xFFFFFFFF;

// A view of one entry: span number (4 bytes), value (4), bitmap (256).
class SpanEntry {
 public:
  static constexpr std::size_t kSize = 8 + kSpanBitmapSize;

  explicit SpanEntry(std::span<std::uint8_t, kSize> bytes) : bytes_(bytes) {}

  std::uint32_t number() const { return loadLE<std::uint32_t>(bytes_, kNumber); }
  std::uint32_t value() const { return loadLE<std::uint32_t>(bytes_, kValue); }
  BitmapSpan bitmap() const { return bytes_.last<kSpanBitmapSize>(); }
  std::span<std::uint8_t, kSize> bytes() const { return bytes_; }

  void setNumber(std::uint32_t number) { storeLE<std::uint32_t>(bytes_, kNumber, number); }
  void setValue(std::uint32_t value) { storeLE<std::uint32_t>(bytes_, kValue, value); }

 private:
  static constexpr std::size_t kNumber = 0;
  static constexpr std::size_t kValue = 4;

  std::span<std::uint8_t, kSize> bytes_;
};

// The span buffer: a run of entries.
class SpanBuffer : public CallerArea {
 public:
  static constexpr std::size_t sizeFor(std::size_t entries) {
    return kHeaderSize + entries * SpanEntry::kSize;
  }
  static constexpr std::size_t kUsualSize = kHeaderSize + SpanEntry::kSize;

  explicit SpanBuffer(ByteSpan bytes, std::string_view eyeCatcher = "*DSAGSPAN BUFFER")
      : CallerArea(bytes, eyeCatcher) {
    set(Field::Capacity, data().size() / SpanEntry::kSize);
  }

  std::size_t count() const { return get(Field::Count); }
  std::size_t capacity() const { return get(Field::Capacity); }
  bool empty() const { return count() == 0; }
  bool full() const { return count() == capacity(); }
  SpanEntry operator[](std::size_t index) const {
    return SpanEntry(
        slice(data(), index * SpanEntry::kSize, SpanEntry::kSize).first<SpanEntry::kSize>());
  }

  void clear() { resize(0); }
  // Appends a span without documents.
  SpanEntry add(std::uint32_t number, std::uint32_t value = kNoSpanValue) {
    SpanEntry entry = (*this)[count()];
    entry.setNumber(number);
    entry.setValue(value);
    std::ranges::fill(entry.bitmap(), 0);
    resize(count() + 1);
    return entry;
  }

 private:
  void resize(std::size_t entries) {
    set(Field::Count, entries);
    set(Field::Used, entries * SpanEntry::kSize);
  }
};

// Appends the first entry of `spans`. The spans of a list ascend, and either all of them have a
// value or none has. `position` receives the position of a new list, and otherwise 0.
std::uint16_t dsapspan(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc, ListWrite mode,
                       const SpanBuffer& spans, ListPosition& position);

// Fills `spans` from the list at `position`. `kRcPartial`: they are full and the list goes on.
// Options: First, Section, Buffer.
std::uint16_t dsagspan(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc, ListPosition position,
                       ListRead mode, SpanBuffer& spans, ReadOptions options = {});

// Where a read stopped. Its content is the reader's business.
struct SpanBookmark {
  ListPosition list = kNoList;  // none when there is nothing to continue
  ListPosition nextEntry = 0;
  std::uint32_t lowestNextSpan = 0;
  bool carriesValues = false;
};

// The same with the bookmark in the caller's hands rather than the read buffer's, so that any
// number of lists can take turns in one buffer.
std::uint16_t dsagspan(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc, ListPosition position,
                       ListRead mode, SpanBuffer& spans, SpanBookmark& bookmark,
                       ReadOptions options = {});

}  // namespace orn
