// The index handler, which performs every physical request on one data set.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "code/eheaders/data_sets.h"
#include "code/eheaders/file_access.h"

namespace orn {

// Results of a request, beside 0 and those of the file functions.
inline constexpr int kNoRecord = 100;
inline constexpr int kNoRequestStorage = 209;

inline constexpr std::uint32_t kNoNode = 0xFFFFFFFF;
inline constexpr std::size_t kNodeSize = 2048;
inline constexpr std::size_t kKeyBufferLength = 130;

enum class RequestType : std::int32_t {
  Read = 1,      // by number; with a key file, the record with the key or the next greater one
  ReadNext = 2,  // kinds with a key file
  Close = 3,     // puts what was written on disk
  Append = 4,
  Rewrite = 5,  // DOX and FIX; the record begins with its own number
  Create = 6,
  OpenRead = 7,
  OpenWrite = 8,   // DOX
  OpenUpdate = 9,  // DOX and FIX
};

// The files of an open data set.
struct DataSetFileCtl {
  std::uint32_t root = kNoNode;
  std::uint32_t currentNode = kNoNode;  // takes the next key; none unless the file is being made
  std::uint16_t capacity = 0;           // entries of a node
  os::File dataFile;
  os::File keyFile;
  bool writable = false;
  std::uint32_t position = 0;  // of the record last read by key or read next
  std::array<std::uint8_t, kKeyBufferLength> lastKey = {kNoKeyYet};

  static constexpr std::uint8_t kNoKeyYet = 0xFF;
};

struct BTreeNodeCache {
  using NodeBytes = std::array<std::uint8_t, kNodeSize>;
  // A small tree whole, and the root of a large one with most of the nodes just below it.
  static constexpr std::size_t kMostKeptNodes = 32;

  std::uint32_t offset = kNoNode;  // of the node fetched last
  NodeBytes node;
  // A file that is only read keeps the first nodes it fetches beside; a node stays where it is
  // while others are added.
  std::vector<std::uint32_t> keptOffsets;
  std::deque<NodeBytes> keptNodes;
};

// The request block. From a successful open to the close it owns the data set's files.
struct KOVDSARQ {
  RequestType REQTYPE = RequestType::OpenRead;
  DataSetName REQTAB = "    ";  // a physical name
  int returnCode = 0;
  std::uint32_t keyLength = 0;
  std::uint32_t recordLength = 0;
  std::unique_ptr<DataSetFileCtl> files;
  std::unique_ptr<BTreeNodeCache> nodeCache;
  std::uint32_t recordCount = 0;  // set by opening a DOX for writing or a CAN for reading
};

struct RequestArguments {
  ByteView key;                    // to read by
  std::uint32_t recordNumber = 0;  // to read by, from 1
  ByteView record;                 // to append or rewrite
};

// Performs the request named in the block. `buffer` receives a record that is read. The result is
// in `rc` alone; the function always returns 0.
int g_index_handler(SystemCtlBlk& ctl, KOVDSARQ& request, int& rc,
                    const RequestArguments& arguments = {}, ByteSpan buffer = {});

}  // namespace orn
