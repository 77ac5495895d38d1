// The id-map buffer, in which entries travel to and from the document-id maps.
#pragma once

#include <iterator>

#include "code/eheaders/caller_area.h"

namespace orn {

inline constexpr std::size_t kMaxIdLength = 253;

// The offsets of the first entry and of the first number slot in a buffer or a map record.
struct MapPositions {
  std::size_t firstEntry;
  std::size_t firstSlot;

  static constexpr std::size_t kSlotSize = 4;
  constexpr std::size_t slot(std::size_t index) const { return firstSlot - index * kSlotSize; }
  constexpr std::size_t space() const { return firstSlot + kSlotSize - firstEntry; }
};

// Behind the first slot 1 to 4 bytes stay unused, depending on the address of the buffer's end.
MapPositions g_exin_bufptr(ByteView buffer);

struct IdMapEntry {
  std::uint32_t number = 0;
  std::string_view id;          // points into the buffer
  std::uint32_t attribute = 0;  // DIX only: the document's word count
};

// Entries grow upward from the header, their number slots downward from the end.
//
//   entry   length of this and the id (2 bytes), id; for DIX also the attribute (4)
//
// The view keeps track of where the entries end, so use one view for one buffer.
class IdMapBuffer : public CallerArea {
 public:
  static constexpr std::size_t kUsualSize = kMaxSize;

  std::size_t count() const { return get(Field::Count); }
  bool empty() const { return count() == 0; }
  void clear();

  std::uint32_t number(std::size_t index) const {
    return loadLE<std::uint32_t>(bytes(), positions_.slot(index));
  }
  void setNumber(std::size_t index, std::uint32_t number) {
    storeLE<std::uint32_t>(bytes(), positions_.slot(index), number);
  }

  // Walks the entries: for (const IdMapEntry& entry : buffer).
  class Iterator {
   public:
    explicit Iterator(const IdMapBuffer& buffer);

    const IdMapEntry& operator*() const { return entry_; }
    const IdMapEntry* operator->() const { return &entry_; }
    Iterator& operator++();
    bool operator==(std::default_sentinel_t) const { return atEnd_; }

   private:
    const IdMapBuffer* buffer_;
    ByteReader entries_;
    std::size_t nextIndex_ = 0;
    IdMapEntry entry_;
    bool atEnd_ = false;
  };
  Iterator begin() const { return Iterator(*this); }
  std::default_sentinel_t end() const { return {}; }

 protected:
  IdMapBuffer(ByteSpan bytes, std::string_view eyeCatcher, bool hasAttributes);

  std::size_t room() const {
    return positions_.space() - entryBytes_ - count() * MapPositions::kSlotSize;
  }
  std::size_t entrySize(std::string_view id) const;
  // Each answers false, and changes nothing, when there is no room.
  bool addSlot(std::uint32_t number);
  bool addEntry(std::string_view id, std::uint32_t attribute);
  bool addBoth(const IdMapEntry& entry);
  void dropEntries() { entryBytes_ = 0; }

 private:
  MapPositions positions_;
  std::size_t entryBytes_ = 0;
  bool hasAttributes_;
};

class DexBuffer : public IdMapBuffer {
 public:
  explicit DexBuffer(ByteSpan bytes, std::string_view eyeCatcher = "*DSAGEXIN BUFFER")
      : IdMapBuffer(bytes, eyeCatcher, false) {}

  // False when there is no room.
  [[nodiscard]] bool add(std::string_view id, std::uint32_t number = 0) {
    return addBoth({number, id});
  }
};

class DixBuffer : public IdMapBuffer {
 public:
  explicit DixBuffer(ByteSpan bytes, std::string_view eyeCatcher = "*DSAGINEX BUFFER")
      : IdMapBuffer(bytes, eyeCatcher, true) {}

  // False when there is no room.
  [[nodiscard]] bool add(const IdMapEntry& entry) { return addBoth(entry); }
  // A number to look up. False when there would be no room left for the longest answer to the
  // first, so that every lookup makes progress.
  [[nodiscard]] bool addNumber(std::uint32_t number);

  // While it is in force, `dsaginex` does nothing but revive the generations that have ended.
  void requestReset(bool inForce) { set(Field::Used, inForce ? 1 : 0); }
  bool resetRequested() const { return get(Field::Used) == 1; }

  // For `dsaginex`: gives the numbers their entries, one after the other.
  void beginAnswers() { dropEntries(); }
  bool addAnswer(std::string_view id, std::uint32_t attribute) { return addEntry(id, attribute); }
  void endAnswers(std::size_t answered) { set(Field::Count, answered); }
};

}  // namespace orn
