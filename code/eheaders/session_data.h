// Session data: keyed records that the requests of one session keep between calls.
//
// Records live in named pools. A pool that is full writes its records to a spill file, and reads
// each back when it is next asked for. A record (little-endian):
//
//    0   2  length, from 21 to the pool's maximum (8192; 1024 in "KOVSDZ01")
//    2   6  reserved
//    8  12  key
//   20      data
//
// A spill file that fails ends abnormally with "CSA2A"; a damaged one, or a shortage of storage,
// with "SD00A".
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string_view>

#include "platform/services/engine_storage.h"

namespace orn {

struct SystemCtlBlk;

inline constexpr std::size_t kSessionKeyOffset = 8;
inline constexpr std::size_t kSessionDataOffset = 20;

// Keys are ordered byte by byte, except that numbered records are ordered by their number.
struct SessionKey {
  static constexpr std::size_t kLength = 12;
  // The start of a key that all blocks of one item share.
  static constexpr std::size_t kItemLength = 10;

  // {16-bit number, 8-character item, 16-bit block}: a block of a query's or an access's item.
  static SessionKey block(std::uint16_t number, std::string_view item, std::uint16_t block = 0);
  // {8-character item, 32-bit number}: a record of "PAVPDLU ", "PAVUDLU " or "PAVSECR ".
  static SessionKey numbered(std::string_view item, std::uint32_t number);
  static SessionKey of(ByteView record);

  // Its first 20 bytes; the length is that of `record`.
  void writeHeader(ByteSpan record) const;

  std::uint16_t blockNumber() const;
  SessionKey withBlock(std::uint16_t block) const;

  auto operator<=>(const SessionKey&) const = default;

  std::array<std::uint8_t, kLength> bytes{};
};

struct SessionDataResult {
  bool ok() const { return returnCode == 0; }
  bool failed() const { return returnCode > 4; }
  bool notFound() const { return returnCode == 4 && reason == 0; }  // of a get or a release
  bool cut() const { return returnCode == 4 && reason == 4; }       // of a get

  std::uint8_t returnCode = 0;
  std::uint8_t reason = 0;
  std::uint16_t length = 0;  // of the whole record that a get found
};

enum class GetType { Exact = 0, AtOrAfter = 20, ExactChecked = 24 };

// The option with which a pool starts empty, and is not kept at its close.
inline constexpr char kTransientPool = 'N';

// Return code and reason are 8 and 4 wherever the pool is not open.

// 4 and 4: open already. With another option than 'N' the pool is loaded from its spill file.
SessionDataResult sdmopen(SystemCtlBlk& scb, std::string_view pool, char option = kTransientPool);
// With another option than 'N' the pool is written out, and its spill file kept.
SessionDataResult sdmclose(SystemCtlBlk& scb, std::string_view pool, char option = kTransientPool);

// Stores as many bytes of `record` as its length field says. 4 and 0: it replaced another.
// 8 and 8: no record. 8 and 12: the all-zero key, which is the pool's own. 8 and 16: a bad length.
SessionDataResult sdmput(SystemCtlBlk& scb, ByteView record);
// Copies the record into `buffer`, cut to its size. 8 and 8: the buffer is empty.
SessionDataResult sdmget(SystemCtlBlk& scb, const SessionKey& key, ByteSpan buffer,
                         GetType type = GetType::ExactChecked);
// The same, but an empty `buffer` becomes a new block of the record's length.
SessionDataResult sdmget(SystemCtlBlk& scb, const SessionKey& key, StorageBlock& buffer,
                         GetType type = GetType::ExactChecked);
// Releases every record whose key begins like `key`. 8 and 8: a length outside 1 to 12.
SessionDataResult sdmrel(SystemCtlBlk& scb, const SessionKey& key,
                         std::size_t keyLength = SessionKey::kItemLength);

// A byte in a chain of records whose keys differ only in the block number.
struct ChainPosition {
  std::uint16_t block = 0;
  std::uint16_t offset = 0;
};
struct PointingResult {
  ByteView bytes;  // from the position to the end of its record; empty when there is no such block
  SessionDataResult codes;  // of the get, if there was one; reason 1 when it read the block
};
// `current` holds a record of the chain. If that is not the block of the position, the block is
// read into `buffer`, which may be the same storage and has the size of a block. An offset outside
// the block ends abnormally with "PT001".
PointingResult sd_pointing(SystemCtlBlk& scb, ByteView current, ByteSpan buffer,
                           ChainPosition position);

// The pool directory: which item lives in which pool.
//
// Sign-on opens the pools of the access bitmaps and of the query items. Whoever uses "SQRYOCCL",
// "IQRYOCCL", "JQRYOCCL" or the numbered items opens their pools, and "QURWORDL"'s after a "PURQ".
enum class PoolOperation : std::uint8_t { Start = 0, Open = 1, Close = 7, End = 8 };

// Opens the sign-on pools or closes all pools, or does either for the one pool of `item`. Returns
// 4 for an unknown item, 8 for an unknown operation, and else the code of the last close, or 0.
std::uint8_t dpools(SystemCtlBlk& scb, PoolOperation operation, std::string_view item = {});
// The name of the pool that holds the key's item; empty when there is none.
std::string_view poolOf(SystemCtlBlk& scb, const SessionKey& key);

}  // namespace orn
