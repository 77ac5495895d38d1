// An open COX, and how it holds occurrence lists.
//
// A list is a run of groups (see packed_occurrences.h) that ends with a marker. A group never
// crosses into the next record.
#pragma once

#include "code/eheaders/occurrences.h"
#include "engine/datasets/list_records.h"

namespace orn {

namespace cox {
inline constexpr std::uint8_t kListEnd = 0xF9;     // the next list follows at once
inline constexpr std::uint8_t kListGoesOn = 0xFA;  // in the next record
inline constexpr std::uint8_t kRecordEnd = 0xFB;   // and the end of the list
}  // namespace cox

class OccurrenceWriter final : public ListWriter {
 public:
  static constexpr DataSetKind kKind = DataSetKind::Cox;

  explicit OccurrenceWriter(const Opening& opening) : ListWriter(opening, cox::kRecordEnd) {}

  // Both return the position of a new list, and otherwise 0.
  ListPosition putOccurrences(const OccurrenceInput& input, bool startsList);
  ListPosition putGroups(ByteView groups, bool startsList);

 private:
  void begin(bool startsList);
  ListPosition startList(std::size_t bytesWanted);
  void put(const Occurrence& occurrence, bool beginsDocument);
  void moveOpenGroupToNextRecord();
  void checkGroups(ByteView groups) const;

  bool inList_ = false;
  Occurrence last_;
  std::size_t openGroup_ = 0;  // the offset of the header of a group that may grow, or 0
};

class OccurrenceReader final : public ListReader {
 public:
  static constexpr DataSetKind kKind = DataSetKind::Cox;

  struct Options : ListOptions {
    explicit Options(ReadOptions options);

    bool raw = false;
    const std::uint8_t* bitmap = nullptr;
    std::uint32_t skip = 0;
    std::uint32_t deliver = 4096;
  };

  explicit OccurrenceReader(const Opening& opening);

  std::uint8_t read(ListPosition list, ListRead mode, const Options& options,
                    OccurrenceOutput& output);

 private:
  struct Place {
    std::uint32_t record = 0;
    std::size_t offset = 0;
  };

  // Where a document of a list begins.
  struct Milestone {
    ListPosition list = kNoList;
    std::uint32_t documentsBefore = 0;
    Place place;
  };

  // The read that is going on in one buffer.
  struct Cursor {
    std::size_t buffer = 0;
    ListPosition suspendedList = kNoList;
    bool raw = false;
    bool toEndOfList = false;
    std::uint32_t documentsLeft = 0;  // not yet begun
    Place place;
    std::size_t leftInGroup = 0;  // unpacked: the bytes from `place` to the next header
    std::uint32_t document = 0;
    std::uint32_t nextDocumentFrom = 0;
    SpanBitmap bitmap;
    Milestone lastStart;
  };

  void start(Cursor& cursor, ListPosition list, const Options& options);
  void skipDocuments(Cursor& cursor, ListPosition list, std::uint32_t count);
  std::optional<std::uint8_t> headerAt(Place& place, ByteView& record, std::size_t buffer);
  std::optional<std::uint8_t> nextWantedGroup(Cursor& cursor, ByteView& record);
  bool deliverGroups(Cursor& cursor, OccurrenceOutput& output);
  bool deliverOccurrences(Cursor& cursor, OccurrenceOutput& output);

  std::vector<Cursor> cursors_;
};

}  // namespace orn
