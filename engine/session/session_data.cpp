// The operations of the session data manager.
#include "code/eheaders/session_data.h"

#include <algorithm>

#include "code/eheaders/session_control_block.h"
#include "code/eheaders/system_control_block.h"
#include "engine/session/pool_messages.h"
#include "engine/session/session_pools.h"

namespace orn {
namespace {

using namespace pool_message;

// Serves the calls that open, close, read, write and release records in the pools of a session.
// The `sdm` calls run inside `traced`, pick a pool by one letter of its name and hand the work to
// that SessionDataPool; the pools listed in the session control block are the state they share.
// Keys take their stored form on the way in and their outer form on the way out. A pool must be
// opened before records can pass, and closing destroys it. `sd_pointing` builds on `sdmget` to
// follow a position from block to block.
constexpr std::size_t kNameLength = 8;  // of an item and of a pool
constexpr std::size_t kPoolLetter = 5;  // the character of its name that tells a pool from others
constexpr std::uint8_t kBlockWasRead = 1;  // the reason of sd_pointing

enum class Operation { Open = 1, Get = 2, Put = 3, Release = 4, Close = 7 };

template <typename Body>
SessionDataResult traced(const SystemCtlBlk& scb, Operation operation, std::string_view subject,
                         Body body) {
  if (!scb.isTracing()) return body();
  const std::string call = std::to_string(static_cast<int>(operation)) + " " + std::string(subject);
  g_ctrace(scb, "X0101", call, TraceLevel::Entry);
  const SessionDataResult result = body();
  g_ctrace(scb, "X0102",
           call + " " + std::to_string(result.returnCode) + " " + std::to_string(result.reason),
           TraceLevel::Exit);
  return result;
}

// Turns the number of a numbered record round: it is big-endian in a pool, and so in order there.
SessionKey turned(SessionKey key) {
  // Little-endian bytes would put 256 (00 01 00 00) before 1 (01 00 00 00); reversed, they compare
  // in numeric order. Reversing twice restores the key, so the same function serves both
  // directions.
  if (isNumbered(key)) std::reverse(key.bytes.begin() + kNameLength, key.bytes.end());
  return key;
}

// Longer names are cut to eight characters and shorter ones filled with blanks, which keeps the
// key layout fixed and lets a short name match a pool class such as "XXXSDCR ".
std::string paddedName(std::string_view name) {
  std::string padded(name);
  padded.resize(kNameLength, ' ');
  return padded;
}

// Names that agree in their sixth character count as the same pool: while XXXSDR01 is open, a
// search for XXXSDREO finds it. Names of five characters or fewer find nothing.
SessionDataPool* openPool(SystemCtlBlk& scb, std::string_view name) {
  if (!scb.session || name.size() <= kPoolLetter) return nullptr;
  for (const auto& pool : scb.session->pools->open) {
    if (pool->name()[kPoolLetter] == name[kPoolLetter]) return pool.get();
  }
  return nullptr;
}

SessionDataPool* openPool(SystemCtlBlk& scb, const SessionKey& key) {
  return openPool(scb, poolOf(scb, key));
}

// `bufferFor` is asked once the record's length is known.
template <typename BufferFor>
SessionDataResult get(SystemCtlBlk& scb, const SessionKey& key, GetType type, BufferFor bufferFor) {
  return traced(scb, Operation::Get, asText(key.bytes), [&]() -> SessionDataResult {
    // The all-zero key belongs to the pool's control record. As it is also the lowest key,
    // refusing it here keeps an AtOrAfter search from returning that record.
    if (key == SessionKey{}) return kNotFound;
    SessionDataPool* pool = openPool(scb, key);
    if (pool == nullptr) return kGetFromClosedPool;
    const ByteView record = pool->get(turned(key), type);
    if (record.empty()) return kNotFound;

    const ByteSpan buffer = bufferFor(record.size());
    if (buffer.empty()) return kEmptyBuffer;
    // The key comes from the record and not from the request, because an AtOrAfter search may find
    // a later one. It is turned back in this copy, so the stored record keeps its order.
    std::array<std::uint8_t, kSessionDataOffset> header;
    storeBytes(header, 0, record.first(header.size()));
    storeBytes(header, kSessionKeyOffset, turned(SessionKey::of(record)).bytes);
    std::copy_n(record.begin(), std::min(record.size(), buffer.size()), buffer.begin());
    // Written after the body so that it replaces the stored header. Both copies are bounded by the
    // buffer, which may be shorter than the header itself.
    std::copy_n(header.begin(), std::min(header.size(), buffer.size()), buffer.begin());

    SessionDataResult result = buffer.size() < record.size() ? kRecordCut : SessionDataResult{};
    // The full length is reported even when the record was cut, so the caller can tell how much
    // room it needs.
    result.length = static_cast<std::uint16_t>(record.size());
    return result;
  });
}

[[noreturn]] void pointsOutside(const SystemCtlBlk& scb, ChainPosition position) {
  g_ctrace(scb, "X0103", std::to_string(position.block) + " " + std::to_string(position.offset),
           TraceLevel::Error);
  g_abend_func(scb, "PT001");
}

}  // namespace

SessionKey SessionKey::block(std::uint16_t number, std::string_view item, std::uint16_t block) {
  SessionKey key;
  ByteWriter out(key.bytes);
  out.le<std::uint16_t>(number);
  out.bytes(asBytes(paddedName(item)));
  out.le<std::uint16_t>(block);
  return key;
}

SessionKey SessionKey::numbered(std::string_view item, std::uint32_t number) {
  SessionKey key;
  ByteWriter out(key.bytes);
  out.bytes(asBytes(paddedName(item)));
  out.le<std::uint32_t>(number);
  return key;
}

SessionKey SessionKey::of(ByteView record) {
  SessionKey key;
  storeBytes(key.bytes, 0, slice(record, kSessionKeyOffset, kLength));
  return key;
}

// Clears the bytes between length and key as well. One of them is the state byte, which has to be
// zero for the spill file to take the record as live.
void SessionKey::writeHeader(ByteSpan record) const {
  std::ranges::fill(slice(record, 0, kSessionKeyOffset), 0);
  storeLE<std::uint16_t>(record, 0, record.size());
  storeBytes(record, kSessionKeyOffset, bytes);
}

std::uint16_t SessionKey::blockNumber() const { return loadLE<std::uint16_t>(bytes, kItemLength); }

SessionKey SessionKey::withBlock(std::uint16_t block) const {
  SessionKey key = *this;
  storeLE<std::uint16_t>(key.bytes, kItemLength, block);
  return key;
}

SessionDataResult sdmopen(SystemCtlBlk& scb, std::string_view pool, char option) {
  return traced(scb, Operation::Open, pool, [&]() -> SessionDataResult {
    if (!scb.session) return kPutIntoClosedPool;  // there is no place for its control record
    const std::string name = paddedName(pool);
    if (openPool(scb, name) != nullptr) return kOpenAlready;
    auto opened = std::make_unique<SessionDataPool>(scb, name, option != kTransientPool);
    scb.session->pools->open.push_back(std::move(opened));
    return {};
  });
}

SessionDataResult sdmclose(SystemCtlBlk& scb, std::string_view pool, char option) {
  return traced(scb, Operation::Close, pool, [&]() -> SessionDataResult {
    SessionDataPool* closing = openPool(scb, paddedName(pool));
    if (closing == nullptr) return kCloseOfClosedPool;
    // Must come before the erase below, which destroys the pool. The option given here decides
    // whether the spill file is kept, whatever option the pool was opened with.
    closing->close(option != kTransientPool);
    std::erase_if(scb.session->pools->open,
                  [&](const auto& open) { return open.get() == closing; });
    return {};
  });
}

SessionDataResult sdmput(SystemCtlBlk& scb, ByteView record) {
  const bool hasHeader = record.size() >= kSessionDataOffset;
  const SessionKey key = hasHeader ? SessionKey::of(record) : SessionKey{};
  return traced(scb, Operation::Put, asText(key.bytes), [&]() -> SessionDataResult {
    if (record.empty()) return kNoRecord;
    // The record's own length field counts, not the size of the view: a view of 100 bytes whose
    // field says 60 stores 60. At least one byte must follow the header.
    const std::size_t length = hasHeader ? loadLE<std::uint16_t>(record, 0) : 0;
    if (length <= kSessionDataOffset || length > record.size()) return kBadRecordLength;
    if (key == SessionKey{}) return kReservedKey;
    SessionDataPool* pool = openPool(scb, key);
    if (pool == nullptr) return kPutIntoClosedPool;
    if (length > pool->longestRecord()) return kBadRecordLength;
    return pool->put(turned(key), record.first(length));
  });
}

SessionDataResult sdmget(SystemCtlBlk& scb, const SessionKey& key, ByteSpan buffer, GetType type) {
  return get(scb, key, type, [&](std::size_t) { return buffer; });
}

SessionDataResult sdmget(SystemCtlBlk& scb, const SessionKey& key, StorageBlock& buffer,
                         GetType type) {
  return get(scb, key, type, [&](std::size_t length) {
    // Reached only once a record is found, so a miss allocates nothing. A block the caller already
    // holds is reused as it is, and a longer record is then cut to fit.
    if (!buffer) buffer = g_eye_allocate(scb, length, "KOVSDREC");
    if (!buffer) abandon(scb, kNoBuffer, poolOf(scb, key));
    return buffer.bytes();
  });
}

// Releases the records whose stored key begins with the first `keyLength` bytes. For a block key,
// 10 covers all blocks of an item and 12 a single one. The pool is still chosen from the whole
// key.
SessionDataResult sdmrel(SystemCtlBlk& scb, const SessionKey& key, std::size_t keyLength) {
  return traced(scb, Operation::Release, asText(key.bytes), [&]() -> SessionDataResult {
    if (keyLength < 1 || keyLength > SessionKey::kLength) return kBadKeyLength;
    SessionDataPool* pool = openPool(scb, key);
    if (pool == nullptr) return kReleaseInClosedPool;
    const SessionKey stored = turned(key);
    if (!pool->release(ByteView(stored.bytes).first(keyLength))) return kNothingToRelease;
    return {};
  });
}

PointingResult sd_pointing(SystemCtlBlk& scb, ByteView current, ByteSpan buffer,
                           ChainPosition position) {
  if (position.offset >= buffer.size()) pointsOutside(scb, position);

  PointingResult result;
  // Taken as a copy before the read, since `current` may lie in the very buffer that is about to
  // be overwritten.
  const SessionKey held = SessionKey::of(current);
  if (held.blockNumber() != position.block) {
    result.codes = sdmget(scb, held.withBlock(position.block), buffer);
    if (!result.codes.ok()) return result;
    result.codes.reason = kBlockWasRead;
    current = buffer;
  }
  // The length field may exceed the bytes at hand when the record was cut, and the buffer may be
  // longer than the record, so the smaller value is the limit. With a length of 500, offset 100
  // yields 400 bytes.
  const std::size_t length =
      std::min<std::size_t>(loadLE<std::uint16_t>(current, 0), current.size());
  if (position.offset >= length) pointsOutside(scb, position);
  result.bytes = current.first(length).subspan(position.offset);
  return result;
}

}  // namespace orn
