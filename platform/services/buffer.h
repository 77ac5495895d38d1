// Buffers in which data streams are written and read.
#pragma once

#include "code/template/ref_count_link.h"
#include "platform/os/bytes.h"
#include "platform/services/items.h"
#include "platform/services/scope_guard.h"

namespace orn {

// A position in a buffer, in bytes from its start.
using KOVBufferLength = std::size_t;

// Where a buffer keeps its bytes.
class KOVStorageHandler : public RefCounted {
 public:
  virtual ~KOVStorageHandler() = default;

  // The bytes at a position, valid until the next call. Those never written are zero.
  virtual ByteSpan at(KOVBufferLength position, std::size_t length) = 0;
  // The bytes before the position will not be asked for again.
  virtual void release(KOVBufferLength position) = 0;
  virtual void clear() = 0;
};

// Storage in one block of memory that grows on demand.
class KOVBytestream final : public KOVStorageHandler {
 public:
  ByteSpan at(KOVBufferLength position, std::size_t length) override;
  void release(KOVBufferLength position) override;
  void clear() override;

 private:
  Bytes bytes_;
  KOVBufferLength first_ = 0;  // the position of bytes_[0]
};

// Bytes between a start and an end, and a cursor at which they are written and read. Reading past
// the end, and an item length below 5, are error 116. Numbers are big-endian.
class KOVBuffer {
 public:
  KOVBuffer(const KOVBuffer&) = delete;
  KOVBuffer& operator=(const KOVBuffer&) = delete;
  virtual ~KOVBuffer() = default;

  virtual void init();                      // empty again
  virtual void ensure(std::size_t length);  // moves the end to at least that far behind the cursor
  virtual std::size_t totalLength() const { return end_; }
  virtual std::size_t lengthToCursor() const { return cursor_; }
  virtual std::size_t remainingLength() const { return cursor_ < end_ ? end_ - cursor_ : 0; }
  virtual bool atEnd() { return cursor_ >= end_; }
  virtual void truncate() { end_ = cursor_; }
  virtual void rewind() { cursor_ = 0; }
  virtual void seekEnd() { cursor_ = end_; }
  virtual void skip(std::size_t length) { cursor_ += length; }

  // What is put between these two stays in one segment. See NoFlushRegion.
  virtual void denySwapping() {}
  virtual void allowSwapping() {}
  // What is put between these two is the body of one item; more than it can hold is 1049. Open
  // items do not nest.
  virtual void openItem(const KOVDsItemHdr& header);
  virtual void closeItem();

  virtual void Put(const char* data, std::size_t length);
  virtual void Get(char* data, std::size_t length);

  // A position saved here may be gone back to after reading an item or two.
  KOVBufferLength cursor() const { return cursor_; }
  void set_cursor(KOVBufferLength position) { cursor_ = position; }

  void put(std::uint8_t value);
  void put(std::uint16_t value);
  void put(std::uint32_t value);
  void put(std::string_view bytes) { Put(bytes.data(), bytes.size()); }
  void put(const KOVDsItemHdr& header);
  void put(const KOVDsCharItem& item);
  void put(const KOVDsUShortItem& item);
  void put(const KOVDsULongItem& item);
  // The other buffer's bytes from its start to its end.
  void Append(KOVBuffer& other);

  // Whole items in one call.
  void putChars(Item item, std::string_view body) {
    put(KOVDsCharItem(item, ItemType::Data, body, true));
  }
  void putByte(Item item, std::uint8_t value) { putChars(item, asText({&value, 1})); }
  void putUShort(Item item, std::uint16_t value) {
    put(KOVDsUShortItem(item, ItemType::Data, value));
  }
  void putULong(Item item, std::uint32_t value) {
    put(KOVDsULongItem(item, ItemType::Data, value));
  }
  // A title or a description behind its CCSID; nothing for an empty one.
  template <typename Text>
  void putCodedText(Item item, const Text& text) {
    if (text.empty()) return;
    putUShort(Item::Ccsid, text.get_CCSID());
    putChars(item, text.view());
  }
  void putFlag(Item item) { put(KOVDsItemHdr{KOVDsItemHdr::kSize, item, ItemType::Data}); }
  void startGroup(Item item) { put(KOVDsItemHdr{KOVDsItemHdr::kSize, item, ItemType::GroupStart}); }
  void endGroup(Item item) { put(KOVDsItemHdr{KOVDsItemHdr::kSize, item, ItemType::GroupEnd}); }

  void get(std::uint8_t& value);
  void get(std::uint16_t& value);
  void get(std::uint32_t& value);
  void get(char* data, std::size_t length) { Get(data, length); }
  void get(KOVDsItemHdr& header);
  // The header of the next item, which stays unread.
  void peek(KOVDsItemHdr& header);
  KOVDsItemHdr peek();

 protected:
  KOVBuffer();

  KOVRefCountLink<KOVStorageHandler> storage_;
  KOVBufferLength cursor_ = 0;
  KOVBufferLength end_ = 0;

 private:
  KOVBufferLength openHeader_ = 0;
};

// A buffer that lives in memory only. Its end is that of the bytes put so far.
class KOVNormalBuffer final : public KOVBuffer {
 public:
  explicit KOVNormalBuffer(std::size_t expectedSize = 0);
  explicit KOVNormalBuffer(ByteView content);  // a copy, with the cursor at its start

  // From the start to the cursor; valid until the buffer is changed.
  ByteView getSegment() const { return storage_->at(0, cursor_); }
};

// Keeps what is put during its scope in one segment.
class NoFlushRegion {
 public:
  explicit NoFlushRegion(KOVBuffer& buffer) : buffer_(buffer) { buffer_.denySwapping(); }
  NoFlushRegion(const NoFlushRegion&) = delete;
  NoFlushRegion& operator=(const NoFlushRegion&) = delete;
  // After a failure the region stays open, so that its unfinished content is never sent.
  ~NoFlushRegion() noexcept(false) {
    if (!watch_.unwinding()) buffer_.allowSwapping();
  }

 private:
  KOVBuffer& buffer_;
  UnwindWatch watch_;
};

}  // namespace orn
