// Buffers of data streams, and the items that read themselves from one.
#include "platform/services/buffer.h"

#include <algorithm>
#include <array>

#include "platform/services/errors.h"

namespace orn {
namespace {

// Writes and reads a stream of items: numbers, headers and bodies all pass through Put and Get,
// which copy the bytes at the cursor and move it on. Put moves the end along when it writes beyond
// it, and Get refuses to read past that end. Positions stay absolute even after the storage has
// dropped bytes from its front. An item can be put whole, or opened, filled and closed, in which
// case its length is written last.
template <typename Number>
void putNumber(KOVBuffer& buffer, Number value) {
  std::array<char, sizeof(Number)> bytes;
  storeBE<Number>(asWritableBytes(bytes), 0, value);
  buffer.Put(bytes.data(), bytes.size());
}

template <typename Number>
void getNumber(KOVBuffer& buffer, Number& value) {
  std::array<char, sizeof(Number)> bytes;
  buffer.Get(bytes.data(), bytes.size());
  value = loadBE<Number>(asWritableBytes(bytes), 0);
}

}  // namespace

ByteSpan KOVBytestream::at(KOVBufferLength position, std::size_t length) {
  constexpr std::size_t kFirstSize = 512;
  // A position before `first_` was released. Otherwise the index is relative: with `first_` at
  // 1000, position 1200 is byte 200 of the block.
  if (position < first_) throw BoundsError();
  const std::size_t start = position - first_;
  if (start + length > bytes_.size()) bytes_.resize(std::max(start + length, kFirstSize));
  return ByteSpan(bytes_).subspan(start, length);
}

void KOVBytestream::release(KOVBufferLength position) {
  // The inner min makes a position that was already released count as 0 instead of wrapping. With
  // `first_` 100 and 1000 bytes held, release(700) drops 600 and `first_` becomes 700; with 2000
  // held, nothing moves yet.
  const std::size_t count = std::min(position - std::min(position, first_), bytes_.size());
  if (count < bytes_.size() / 2) return;  // not yet worth moving the rest
  bytes_.erase(bytes_.begin(), bytes_.begin() + count);
  first_ += count;
}

void KOVBytestream::clear() {
  bytes_.clear();
  first_ = 0;
}

KOVBuffer::KOVBuffer() : storage_(std::make_unique<KOVBytestream>()) {}

void KOVBuffer::init() {
  storage_->clear();
  cursor_ = end_ = 0;
}

void KOVBuffer::ensure(std::size_t length) { end_ = std::max(end_, cursor_ + length); }

// The length in `header` is provisional, as closeItem overwrites it. Swapping is denied first
// because closeItem must still find the header at this position.
void KOVBuffer::openItem(const KOVDsItemHdr& header) {
  denySwapping();
  openHeader_ = cursor_;
  put(header);
}

void KOVBuffer::closeItem() {
  const std::size_t length = cursor_ - openHeader_;
  // The length counts the header, so a body of 20 bytes gives 25. It is checked before it is
  // narrowed to two bytes.
  if (length > KOVDsItemHdr::kSize + KOVDsItemHdr::kMaxBody) raise(Error::ValueTooLong);
  storeBE<std::uint16_t>(storage_->at(openHeader_, sizeof(std::uint16_t)), 0, length);
  // `skip` moves only the cursor, so the end may still lie before it.
  ensure(0);
  allowSwapping();
}

void KOVBuffer::Put(const char* data, std::size_t length) {
  ensure(length);
  storeBytes(storage_->at(cursor_, length), 0, asBytes({data, length}));
  cursor_ += length;
}

void KOVBuffer::Get(char* data, std::size_t length) {
  // Without this check the storage would grow and hand out zeros as if they were data.
  if (length > remainingLength()) raise(Error::BadRequest);
  storeBytes(asWritableBytes({data, length}), 0, storage_->at(cursor_, length));
  cursor_ += length;
}

void KOVBuffer::put(std::uint8_t value) { putNumber(*this, value); }
void KOVBuffer::put(std::uint16_t value) { putNumber(*this, value); }
void KOVBuffer::put(std::uint32_t value) { putNumber(*this, value); }

void KOVBuffer::put(const KOVDsItemHdr& header) {
  std::array<std::uint8_t, KOVDsItemHdr::kSize> bytes;
  ByteWriter out(bytes);
  out.be<std::uint16_t>(header.length);
  out.be<std::uint16_t>(static_cast<std::uint16_t>(header.codePoint));
  out.byte(static_cast<std::uint8_t>(header.type));
  put(asText(bytes));
}

void KOVBuffer::put(const KOVDsCharItem& item) {
  // The cast selects the header overload; without it this function would call itself.
  put(static_cast<const KOVDsItemHdr&>(item));
  put(item.view());
}

void KOVBuffer::put(const KOVDsUShortItem& item) {
  put(static_cast<const KOVDsItemHdr&>(item));
  put(item.value);
}

void KOVBuffer::put(const KOVDsULongItem& item) {
  put(static_cast<const KOVDsItemHdr&>(item));
  put(item.value);
}

void KOVBuffer::Append(KOVBuffer& other) { put(asText(other.storage_->at(0, other.end_))); }

void KOVBuffer::get(std::uint8_t& value) { getNumber(*this, value); }
void KOVBuffer::get(std::uint16_t& value) { getNumber(*this, value); }
void KOVBuffer::get(std::uint32_t& value) { getNumber(*this, value); }

void KOVBuffer::get(KOVDsItemHdr& header) {
  std::array<char, KOVDsItemHdr::kSize> bytes;
  Get(bytes.data(), bytes.size());
  header = KOVDsItemHdr::decode(asWritableBytes(bytes));
}

void KOVBuffer::peek(KOVDsItemHdr& header) {
  get(header);
  // Only the cursor goes back; a truncated or too short header raises here just as in `get`.
  cursor_ -= KOVDsItemHdr::kSize;
}

KOVDsItemHdr KOVBuffer::peek() {
  KOVDsItemHdr header;
  peek(header);
  return header;
}

// Grows the block in advance, to 512 bytes at least unless the size is 0. The end stays at 0.
KOVNormalBuffer::KOVNormalBuffer(std::size_t expectedSize) { storage_->at(0, expectedSize); }

KOVNormalBuffer::KOVNormalBuffer(ByteView content) {
  put(asText(content));
  rewind();
}

KOVDsItemHdr KOVDsItemHdr::decode(ByteView bytes) {
  ByteReader in(bytes);
  // Braces evaluate from left to right, so the three reads take the fields in stream order.
  const KOVDsItemHdr header{in.be<std::uint16_t>(), static_cast<Item>(in.be<std::uint16_t>()),
                            static_cast<ItemType>(in.byte())};
  if (header.length < kSize) raise(Error::BadRequest);
  return header;
}

KOVDsCharItem::KOVDsCharItem(Item item, ItemType itemType, std::string_view body, bool borrow)
    : KOVDsItemHdr{static_cast<std::uint16_t>(kSize + body.size()), item, itemType} {
  // An oversized body has already wrapped in the header's 16-bit length, but the raise keeps such
  // an item from being built.
  if (body.size() > kMaxBody) raise(Error::ValueTooLong);
  if (borrow) {
    // The caller's bytes must outlive a borrowing item.
    borrowed_ = body;
  } else {
    owned_ = body;
  }
}

KOVDsCharItem::KOVDsCharItem(KOVBuffer& in) {
  in.get(*this);
  owned_.resize(bodyLength());
  in.get(owned_.data(), owned_.size());
}

template <typename Number>
KOVDsNumberItem<Number>::KOVDsNumberItem(KOVBuffer& in) {
  in.get(*this);
  if (bodyLength() != sizeof(Number)) raise(Error::BadRequest);
  in.get(value);
}

// The constructor is defined in this file, so each number type in use needs its instantiation
// here.
template struct KOVDsNumberItem<std::uint16_t>;
template struct KOVDsNumberItem<std::uint32_t>;

}  // namespace orn
