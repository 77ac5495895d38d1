// A table of fixed-size records in a named segment that all processes of an instance share.
#pragma once

#include <atomic>
#include <limits>
#include <memory>
#include <type_traits>

#include "code/headers/runtime/shared_memory_pool.h"
#include "platform/services/errors.h"

namespace orn {

enum KOVProxySrvAccessMode : int { KOV_ACCESS_CREATE = 0, KOV_ACCESS_ATTACH = 1 };

// Behind the pool's header the segment holds, in 32-bit words:
//
//   capacity, high-water mark, count, extra size
//   the extra area, which belongs to the table's user
//   the elements: a record and a free flag each
//
// An Entry holds values only and is aligned to at most four bytes. It has `init()`, `operator==`,
// an assignment, and `key()`, which gives its Key.
//
// The table takes no lock: whoever changes or walks it holds the lock that guards it. A process
// that is killed in the middle of a change leaves the table usable.
template <typename Entry, typename Key>
class KOVShSeq {
 public:
  static constexpr std::uint32_t kMaxCapacity = 65535;

  class Cursor {
   public:
    explicit Cursor(const KOVShSeq& table, std::uint32_t slot = 0) : table_(&table), slot_(slot) {}

    const KOVShSeq& table() const { return *table_; }
    std::uint32_t slot() const { return slot_; }  // counted from 0

   private:
    friend class KOVShSeq;
    const KOVShSeq* table_;
    std::uint32_t slot_;
  };

  // The cursors of the live slots, for a range-based loop that may remove the entry it is at.
  class LiveSlots {
   public:
    explicit LiveSlots(const KOVShSeq& table)
        : cursor_(table), found_(table.findFrom(0, cursor_, anyEntry)) {}

    LiveSlots begin() const { return *this; }
    std::default_sentinel_t end() const { return {}; }
    const Cursor& operator*() const { return cursor_; }
    void operator++() { found_ = cursor_.table().setToNext(cursor_); }
    bool operator==(std::default_sentinel_t) const { return !found_; }

   private:
    Cursor cursor_;
    bool found_;
  };

  class Applicator {
   public:
    virtual int apply(Entry& entry) = 0;  // 0 stops the walk

   protected:
    ~Applicator() = default;
  };

  KOVShSeq() = default;
  KOVShSeq(const KOVSharedKey& key, std::uint32_t capacity) : pool_(key), capacity_(capacity) {}
  virtual ~KOVShSeq() = default;

  // Before `init`. The two sizes count only when creating; the extra size is a multiple of four.
  void set_sharedKey(const KOVSharedKey& key) { pool_.set_key(key); }
  void set_maxNumberOfElements(std::uint32_t capacity) { capacity_ = capacity; }
  void set_extraSize(std::uint32_t size) { extraSize_ = size; }

  // Raises 1101 or 1102 when creating, 1100 when attaching.
  virtual void init(KOVProxySrvAccessMode mode) {
    if (mode == KOV_ACCESS_CREATE) create();
    if (mode == KOV_ACCESS_ATTACH) attach();
  }
  static bool isAccessable(const KOVSharedKey& key) { return KOVShMemPool::isAccessable(key); }

  // Assigns the entry to the lowest free slot; false when the table is full.
  virtual bool add(const Entry& entry, Cursor& cursor) {
    std::uint32_t slot = 0;
    while (isLive(slot)) ++slot;
    if (slot == highWaterMark() && !takeFromPool()) return false;
    elements_[slot].record = entry;
    setInOrder(elements_[slot].isFree, 0);
    setInOrder(header_->count, countLive());
    cursor.slot_ = slot;
    return true;
  }
  virtual bool add(const Entry& entry) {
    Cursor cursor(*this);
    return add(entry, cursor);
  }

  // Both raise 1120 on a free slot.
  virtual void replaceAt(const Entry& entry, const Cursor& cursor) {
    liveElement(cursor).record = entry;
  }
  virtual void removeAt(const Cursor& cursor) {
    Element& element = liveElement(cursor);
    setInOrder(header_->count, countLive() - 1);
    setInOrder(element.isFree, 1);
  }

  // A free slot still shows its last record. 1120 when the table is empty or the slot never used.
  virtual const Entry& elementAt(const Cursor& cursor) const { return usedElement(cursor).record; }
  virtual Entry& elementAt(const Cursor& cursor) { return usedElement(cursor).record; }
  bool isLive(const Cursor& cursor) const { return isLive(cursor.slot_); }

  // These move the cursor to a live slot, or answer false and leave it where it is.
  bool setToFirst(Cursor& cursor) const {
    return !isEmpty() && foundAsCounted(findFrom(0, cursor, anyEntry));
  }
  bool setToLast(Cursor& cursor) const {
    return !isEmpty() && foundAsCounted(findBelow(highWaterMark(), cursor));
  }
  bool setToNext(Cursor& cursor) const { return findFrom(cursor.slot_ + 1, cursor, anyEntry); }
  bool setToPrevious(Cursor& cursor) const { return findBelow(cursor.slot_, cursor); }
  bool locate(const Key& key, Cursor& cursor) const { return findFrom(0, cursor, hasKey(key)); }
  bool locateNext(const Key& key, Cursor& cursor) const {
    return findFrom(cursor.slot_ + 1, cursor, hasKey(key));
  }
  bool locateElement(const Entry& entry, Cursor& cursor) const {
    return findFrom(0, cursor, [&](const Entry& other) { return other == entry; });
  }

  LiveSlots liveSlots() const { return LiveSlots(*this); }

  // The last answer of `apply`, or 1 when there was nothing to visit.
  int allElementsDo(Applicator& applicator) {
    int answer = 1;
    for (std::uint32_t slot = 0; slot < highWaterMark() && answer != 0; ++slot) {
      if (isLive(slot)) answer = applicator.apply(elements_[slot].record);
    }
    return answer;
  }

  bool isEmpty() const { return numberOfElements() == 0; }
  std::uint32_t numberOfElements() const { return header_ ? read(header_->count) : 0; }
  std::uint32_t maxNumberOfElements() const { return capacity_; }
  void* get_extraArea() const { return header_ && extraSize_ != 0 ? header_ + 1 : nullptr; }

 private:
  static_assert(std::is_trivially_destructible_v<Entry> && !std::is_polymorphic_v<Entry>);
  static_assert(alignof(Entry) <= alignof(std::uint32_t));

  // The holder of a slot reads its record without the lock, and with it these words.
  using Word = std::atomic<std::uint32_t>;

  struct Header {
    std::uint32_t capacity;
    Word highWaterMark;
    Word count;
    std::uint32_t extraSize;
  };
  static_assert(sizeof(Header) == 16);

  struct Element {
    Entry record;
    Word isFree = 1;
  };

  static std::uint32_t read(const Word& word) { return word.load(std::memory_order_acquire); }
  // The order of these stores sees to it that a kill leaves the count too low at worst, and the
  // next change counts afresh.
  static void setInOrder(Word& word, std::uint32_t value) {
    word.store(value, std::memory_order_release);
  }

  void create() {
    const std::uint64_t front = sizeof(Header) + std::uint64_t{extraSize_};
    const std::uint64_t size = front + std::uint64_t{capacity_} * sizeof(Element);
    const bool possible = capacity_ <= kMaxCapacity && extraSize_ % alignof(Element) == 0 &&
                          size <= std::numeric_limits<std::uint32_t>::max();
    if (!possible || !pool_.create(size)) raise(Error::SegmentCreate);
    void* start = pool_.allocate(front + sizeof(Element));
    if (!start) raise(Error::SegmentAllocate);
    pointAt(start);
    header_->extraSize = extraSize_;
    header_->capacity = capacity_;
    prepareNextSlot();
  }

  void attach() {
    void* start = pool_.attach();
    if (!start) raise(Error::SegmentNotFound);
    capacity_ = static_cast<Header*>(start)->capacity;
    extraSize_ = static_cast<Header*>(start)->extraSize;
    pointAt(start);
  }

  void pointAt(void* start) {
    header_ = static_cast<Header*>(start);
    elements_ = reinterpret_cast<Element*>(reinterpret_cast<char*>(header_ + 1) + extraSize_);
  }

  bool takeFromPool() {
    if (highWaterMark() >= capacity_ || !pool_.allocate(sizeof(Element))) return false;
    prepareNextSlot();
    return true;
  }

  void prepareNextSlot() {
    std::construct_at(elements_ + highWaterMark())->record.init();
    setInOrder(header_->highWaterMark, highWaterMark() + 1);
  }

  std::uint32_t highWaterMark() const { return header_ ? read(header_->highWaterMark) : 0; }
  bool isLive(std::uint32_t slot) const {
    return slot < highWaterMark() && read(elements_[slot].isFree) == 0;
  }

  std::uint32_t countLive() const {
    std::uint32_t live = 0;
    for (std::uint32_t slot = 0; slot < highWaterMark(); ++slot) live += isLive(slot) ? 1 : 0;
    return live;
  }

  Element& liveElement(const Cursor& cursor) const {
    if (!isLive(cursor)) raise(Error::TableSlotFree);
    return elements_[cursor.slot_];
  }

  Element& usedElement(const Cursor& cursor) const {
    if (cursor.slot_ >= highWaterMark() || (isEmpty() && !isLive(cursor))) {
      raise(Error::TableSlotFree);
    }
    return elements_[cursor.slot_];
  }

  static bool anyEntry(const Entry&) { return true; }
  static auto hasKey(const Key& key) {
    return [&key](const Entry& entry) { return entry.key() == key; };
  }
  static bool foundAsCounted(bool found) {
    if (!found) raise(Error::TableDamaged);
    return true;
  }

  template <typename Predicate>
  bool findFrom(std::uint32_t slot, Cursor& cursor, Predicate matches) const {
    for (; slot < highWaterMark(); ++slot) {
      if (isLive(slot) && matches(elements_[slot].record)) {
        cursor.slot_ = slot;
        return true;
      }
    }
    return false;
  }

  bool findBelow(std::uint32_t slot, Cursor& cursor) const {
    while (slot-- > 0) {
      if (isLive(slot)) {
        cursor.slot_ = slot;
        return true;
      }
    }
    return false;
  }

  KOVShMemPool pool_;
  std::uint32_t capacity_ = 0;
  std::uint32_t extraSize_ = 0;
  Header* header_ = nullptr;
  Element* elements_ = nullptr;
};

}  // namespace orn
