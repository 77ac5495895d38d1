// The B-tree key files.
#include <algorithm>

#include "code/eheaders/system_control_block.h"
#include "engine/datasets/btree.h"
#include "engine/datasets/data_set_table.h"

namespace orn {
namespace {

constexpr std::uint32_t kNoOffset = 0xFFFFFFFF;
// Far more levels than a key file of the greatest size has: only a cycle gets this deep.
constexpr int kMaxDepth = 32;

using NodeBytes = std::array<std::uint8_t, kNodeSize>;

// A node is addressed by its offset in the file.
//
//    0  root: in node 0 the tree's, elsewhere the one of the time the node was made
//    4  capacity (2 bytes)      8  leftmost child      12  parent      16  count (2 bytes)
//   20  entries: key, offset of its record, right child; 0xFF where unused
class Node {
 public:
  Node(NodeBytes& bytes, std::size_t keyLength) : bytes_(bytes), keyLength_(keyLength) {}

  static std::uint16_t capacityFor(std::size_t keyLength) {
    return (kNodeSize - kEntries) / (keyLength + kLinksSize);
  }

  void format(BTreeHeader header, std::uint32_t parent, std::uint32_t leftmostChild) {
    std::ranges::fill(bytes_.first(kEntries), 0);
    std::ranges::fill(bytes_.subspan(kEntries), 0xFF);
    setHeader(header);
    setParent(parent);
    storeLE<std::uint32_t>(bytes_, kLeftmostChild, leftmostChild);
  }

  BTreeHeader header() const {
    return {loadLE<std::uint32_t>(bytes_, kRoot), loadLE<std::uint16_t>(bytes_, kCapacity)};
  }
  std::uint32_t parent() const { return loadLE<std::uint32_t>(bytes_, kParent); }
  std::size_t count() const { return loadLE<std::uint16_t>(bytes_, kCount); }
  bool isFull() const { return count() == capacityFor(keyLength_); }
  bool isSound() const {
    return header().capacity == capacityFor(keyLength_) && count() <= header().capacity;
  }

  ByteView key(std::size_t index) const { return slice(bytes_, entry(index), keyLength_); }
  std::uint32_t recordOffset(std::size_t index) const {
    return loadLE<std::uint32_t>(bytes_, entry(index) + keyLength_);
  }
  // The child with the keys just below entry `index`; for `count()`, with those above them all.
  std::uint32_t childBelow(std::size_t index) const {
    return loadLE<std::uint32_t>(bytes_, linkBelow(index));
  }

  void setHeader(BTreeHeader header) {
    storeLE<std::uint32_t>(bytes_, kRoot, header.root);
    storeLE<std::uint16_t>(bytes_, kCapacity, header.capacity);
  }
  void setParent(std::uint32_t parent) { storeLE<std::uint32_t>(bytes_, kParent, parent); }
  void setLastChild(std::uint32_t child) {
    storeLE<std::uint32_t>(bytes_, linkBelow(count()), child);
  }
  void append(ByteView key, std::uint32_t recordOffset) {
    ByteWriter out(slice(bytes_, entry(count()), keyLength_ + kLinksSize));
    out.bytes(key);
    out.le<std::uint32_t>(recordOffset);
    out.le<std::uint32_t>(kNoNode);
    storeLE<std::uint16_t>(bytes_, kCount, count() + 1);
  }

 private:
  static constexpr std::size_t kRoot = 0;
  static constexpr std::size_t kCapacity = 4;
  static constexpr std::size_t kLeftmostChild = 8;
  static constexpr std::size_t kParent = 12;
  static constexpr std::size_t kCount = 16;
  static constexpr std::size_t kEntries = 20;
  static constexpr std::size_t kLinksSize = 8;

  std::size_t entry(std::size_t index) const {
    return kEntries + index * (keyLength_ + kLinksSize);
  }
  std::size_t linkBelow(std::size_t index) const {
    return index == 0 ? kLeftmostChild : entry(index) - sizeof(std::uint32_t);
  }

  ByteSpan bytes_;
  std::size_t keyLength_;
};

int compareKeys(ByteView a, ByteView b) { return std::memcmp(a.data(), b.data(), a.size()); }

struct NodeSearch {
  std::uint32_t candidate;  // the record of the first key that is not lower, if there is one
  std::uint32_t child;      // where a better one may be
};

NodeSearch btnodesrch(const Node& node, ByteView key) {
  std::size_t low = 0;
  std::size_t high = node.count();
  while (low < high) {
    const std::size_t middle = (low + high) / 2;
    const int order = compareKeys(node.key(middle), key);
    if (order == 0) return {node.recordOffset(middle), kNoNode};
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return {low < node.count() ? node.recordOffset(low) : kNoOffset, node.childBelow(low)};
}

// The nodes of one key file. Each operation is told the id under which its failure ends the run.
class KeyFile {
 public:
  KeyFile(SystemCtlBlk& ctl, KOVDSARQ& request)
      : ctl_(ctl), request_(request), files_(*request.files), cache_(*request.nodeCache) {}

  DataSetFileCtl& files() const { return files_; }

  Node fetch(std::uint32_t offset, std::string_view id) {
    if (const auto kept = std::ranges::find(cache_.keptOffsets, offset);
        kept != cache_.keptOffsets.end()) {
      return {cache_.keptNodes[kept - cache_.keptOffsets.begin()], request_.keyLength};
    }
    const Node node(cache_.node, request_.keyLength);
    if (offset == cache_.offset && offset != kNoNode) return node;
    cache_.offset = kNoNode;
    if (offset % kNodeSize != 0) fail(id, kFileFailed);
    if (const int rc = fioread(offset, cache_.node, files_.keyFile)) failToRead(id, rc);
    if (!node.isSound()) fail(id, kFileFailed);
    cache_.offset = offset;
    // A writer changes the nodes it fetches in place, so only a reader may keep a second copy.
    // Every search begins at the root, so the first nodes fetched are mostly of the upper levels.
    if (!files_.writable && cache_.keptOffsets.size() < BTreeNodeCache::kMostKeptNodes) {
      cache_.keptNodes.push_back(cache_.node);
      cache_.keptOffsets.push_back(offset);
    }
    return node;
  }

  // Writes the node last fetched.
  void store(std::string_view id) {
    if (const int rc = fiowrite(cache_.offset, cache_.node, files_.keyFile)) failToWrite(id, rc);
  }

  std::uint32_t appendEmpty(std::uint32_t parent, std::uint32_t leftmostChild,
                            std::string_view id) {
    NodeBytes bytes;
    Node(bytes, request_.keyLength).format({files_.root, files_.capacity}, parent, leftmostChild);
    std::uint32_t offset = kAtEnd;
    if (const int rc = fiowrite(offset, bytes, files_.keyFile)) failToWrite(id, rc);
    return offset;
  }

  // A node that is cut short or unsound is damage, which the id alone names.
  [[noreturn]] void fail(std::string_view id, int rc) const {
    trace(id, rc);
    g_abend_func(ctl_, id, request_.REQTAB.view());
  }

 private:
  // A disk that fails, or is full, is told as such: it is no fault of the engine.
  [[noreturn]] void failToRead(std::string_view id, int rc) const {
    if (rc == kShortRead || rc == kEndOfFile) fail(id, rc);
    failOnFile(id, rc, Error::FileRead);
  }
  [[noreturn]] void failToWrite(std::string_view id, int rc) const {
    failOnFile(id, rc, Error::FileWrite);
  }
  [[noreturn]] void failOnFile(std::string_view id, int rc, Error code) const {
    trace(id, rc);
    const DataSetRow* row = findDataSetRow(request_.REQTAB);
    std::string path = dataDirectoryOf(ctl_.indexNumber) + (row ? row->keyFile.data() : "");
    g_abend_func(ctl_, id, request_.REQTAB.view(), {code, std::move(path), fileFailureText(rc)});
  }
  void trace(std::string_view id, int rc) const {
    g_ctrace(ctl_, id, "B-TREE DOS ERROR=" + std::to_string(rc), TraceLevel::Exit);
  }

  SystemCtlBlk& ctl_;
  KOVDSARQ& request_;
  DataSetFileCtl& files_;
  BTreeNodeCache& cache_;
};

std::uint32_t btnewnode(KeyFile& tree, std::uint32_t parent) {
  return tree.appendEmpty(parent, kNoNode, "BTCNN");
}

std::uint32_t btnewroot(KeyFile& tree, std::uint32_t leftmostChild) {
  tree.files().root = tree.appendEmpty(kNoNode, leftmostChild, "BTCNR");
  return tree.files().root;
}

// A full node keeps its entries. The key moves up, and an empty node below it takes the next ones.
void insertIntoCurrent(KeyFile& tree, ByteView key, std::uint32_t recordOffset) {
  std::uint32_t& current = tree.files().currentNode;
  Node node = tree.fetch(current, "BTIRE");
  if (!node.isFull()) {
    node.append(key, recordOffset);
    return tree.store("BTIWR");
  }
  if (node.parent() == kNoNode) {
    node.setParent(btnewroot(tree, current));
    tree.store("BTIWR");
  }
  current = node.parent();
  insertIntoCurrent(tree, key, recordOffset);

  const std::uint32_t child = btnewnode(tree, current);
  tree.fetch(current, "BTIRE").setLastChild(child);
  tree.store("BTIWR");
  current = child;
}

}  // namespace

void btcreate(SystemCtlBlk& ctl, KOVDSARQ& request) {
  DataSetFileCtl& files = *request.files;
  files.root = 0;
  files.capacity = Node::capacityFor(request.keyLength);
  files.lastKey = {DataSetFileCtl::kNoKeyYet};
  files.currentNode = KeyFile(ctl, request).appendEmpty(kNoNode, kNoNode, "BTSWR");
}

BTreeHeader btgethdr(SystemCtlBlk& ctl, KOVDSARQ& request) {
  return KeyFile(ctl, request).fetch(0, "BTRSR").header();
}

void btputhdr(SystemCtlBlk& ctl, KOVDSARQ& request) {
  KeyFile tree(ctl, request);
  tree.fetch(0, "BTWSR").setHeader({request.files->root, request.files->capacity});
  tree.store("BTWSW");
}

int btsearch(SystemCtlBlk& ctl, KOVDSARQ& request, ByteView key, std::uint32_t& recordOffset) {
  KeyFile tree(ctl, request);
  key = slice(key, 0, request.keyLength);
  recordOffset = kNoOffset;
  std::uint32_t next = request.files->root;
  for (int depth = 0; next != kNoNode; ++depth) {
    if (depth == kMaxDepth) tree.fail("BTRRE", kFileFailed);
    const NodeSearch found = btnodesrch(tree.fetch(next, "BTRRE"), key);
    if (found.candidate != kNoOffset) recordOffset = found.candidate;
    next = found.child;
  }
  return recordOffset == kNoOffset ? kNoRecord : 0;
}

bool treeReaches(SystemCtlBlk& ctl, KOVDSARQ& request, std::uint32_t recordOffset) {
  KeyFile tree(ctl, request);
  std::uint32_t next = request.files->root;
  for (int depth = 0; next != kNoNode; ++depth) {
    if (depth == kMaxDepth) tree.fail("BTRRE", kFileFailed);
    const Node node = tree.fetch(next, "BTRRE");
    if (node.count() != 0 && node.recordOffset(node.count() - 1) >= recordOffset) return true;
    next = node.childBelow(node.count());
  }
  return false;
}

void btinsert(SystemCtlBlk& ctl, KOVDSARQ& request, ByteView key, std::uint32_t recordOffset) {
  KeyFile tree(ctl, request);
  key = slice(key, 0, request.keyLength);
  auto& lastKey = request.files->lastKey;
  if (lastKey[0] != DataSetFileCtl::kNoKeyYet && compareKeys(key, lastKey) <= 0) {
    g_abend_func(ctl, "BTIKI", request.REQTAB.view());
  }
  insertIntoCurrent(tree, key, recordOffset);
  storeBytes(lastKey, 0, key);
}

}  // namespace orn
