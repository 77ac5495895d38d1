// The id-map buffer.
#include "code/eheaders/id_map_buffer.h"

namespace orn {
namespace {

// Packs ids and their numbers into a caller's area, with the entries growing from behind the
// header and the numbers in separate slots of fixed size. Adding tests the room first and returns
// false without writing when it is short. The iterator walks the entries and pairs each with the
// number at the same index.
constexpr std::size_t kLengthSize = sizeof(std::uint16_t);
constexpr std::size_t kAttributeSize = sizeof(std::uint32_t);
constexpr std::size_t kSlotSize = MapPositions::kSlotSize;

}  // namespace

MapPositions g_exin_bufptr(ByteView buffer) {
  const auto end = reinterpret_cast<std::uintptr_t>(buffer.data()) + buffer.size();
  const std::size_t unused = kSlotSize - end % kSlotSize;
  checkBounds(buffer.size(), CallerArea::kHeaderSize, unused);
  return {CallerArea::kHeaderSize, buffer.size() - kSlotSize - unused};
}

IdMapBuffer::IdMapBuffer(ByteSpan bytes, std::string_view eyeCatcher, bool hasAttributes)
    : CallerArea(bytes, eyeCatcher),
      positions_(g_exin_bufptr(this->bytes())),
      hasAttributes_(hasAttributes) {}

void IdMapBuffer::clear() {
  set(Field::Count, 0);
  entryBytes_ = 0;
}

std::size_t IdMapBuffer::entrySize(std::string_view id) const {
  return kLengthSize + id.size() + (hasAttributes_ ? kAttributeSize : 0);
}

bool IdMapBuffer::addSlot(std::uint32_t number) {
  if (room() < kSlotSize) return false;
  setNumber(count(), number);
  set(Field::Count, count() + 1);
  return true;
}

bool IdMapBuffer::addEntry(std::string_view id, std::uint32_t attribute) {
  if (room() < entrySize(id)) return false;
  ByteWriter out(data().subspan(entryBytes_));
  // The attribute is not counted: an id of 8 bytes is stored with length 10, and takes 14 bytes
  // when an attribute follows.
  out.le<std::uint16_t>(kLengthSize + id.size());
  out.bytes(asBytes(id));
  if (hasAttributes_) out.le<std::uint32_t>(attribute);
  entryBytes_ += out.position();
  return true;
}

bool IdMapBuffer::addBoth(const IdMapEntry& entry) {
  // Room for both parts is tested up front, so that no entry is written whose slot then fails to
  // fit.
  if (room() < entrySize(entry.id) + kSlotSize) return false;
  return addEntry(entry.id, entry.attribute) && addSlot(entry.number);
}

bool DixBuffer::addNumber(std::uint32_t number) {
  constexpr std::size_t kLongestAnswer = kLengthSize + kMaxIdLength + kAttributeSize;
  // Beyond the first number, a slot is granted only if the longest possible answer would still fit
  // beside it.
  return (empty() || room() >= kLongestAnswer + kSlotSize) && addSlot(number);
}

IdMapBuffer::Iterator::Iterator(const IdMapBuffer& buffer)
    : buffer_(&buffer), entries_(buffer.data().first(buffer.entryBytes_)) {
  ++*this;
}

IdMapBuffer::Iterator& IdMapBuffer::Iterator::operator++() {
  // The entry bytes decide the end, not the count of slots, so numbers without entries are not
  // visited.
  atEnd_ = entries_.atEnd();
  if (!atEnd_) {
    entry_.number = buffer_->number(nextIndex_++);
    entry_.id = asText(entries_.bytes(entries_.le<std::uint16_t>() - kLengthSize));
    if (buffer_->hasAttributes_) entry_.attribute = entries_.le<std::uint32_t>();
  }
  return *this;
}

}  // namespace orn
