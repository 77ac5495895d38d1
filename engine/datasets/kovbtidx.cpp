// The index handler: the physical requests on one data set.
#include "code/eheaders/system_control_block.h"
#include "engine/datasets/btree.h"
#include "engine/datasets/data_set_table.h"
#include "platform/services/scope_guard.h"

namespace orn {
namespace {

using DixKey = std::array<std::uint8_t, 8>;

// The tree compares bytes, which gives the order of numbers only when they are big-endian.
DixKey btswapkey(ByteView key) {
  DixKey swapped;
  // Each half is a number of its own and is swapped by itself. Little-endian, 256 is 00 01 00 00
  // and would sort before 1, which is 01 00 00 00; big-endian, they compare as 00 00 01 00 and 00
  // 00 00 01.
  for (const std::size_t half : {0, 4}) {
    storeBE<std::uint32_t>(swapped, half, loadLE<std::uint32_t>(key, half));
  }
  return swapped;
}

bool isAllowed(RequestType type, DataSetKind kind) {
  switch (type) {
    case RequestType::ReadNext:
      // Reading on starts from the position that a read by key has left, which data sets without a
      // key file do not have.
      return traitsOf(kind).hasKeyFile;
    case RequestType::OpenWrite:
      return kind == DataSetKind::Dox;
    case RequestType::Rewrite:
    case RequestType::OpenUpdate:
      return kind == DataSetKind::Dox || kind == DataSetKind::Fix;
    default:
      return true;
  }
}

// Lives for a single request. What has to last from one request to the next, such as the open
// files, the tree's root and the read position, is held by the request block.
class Handler {
 public:
  Handler(SystemCtlBlk& ctl, KOVDSARQ& request, const DataSetRow& row)
      : ctl_(ctl), request_(request), row_(row) {}

  int perform(const RequestArguments& arguments, ByteSpan buffer) {
    // Relies on the order of the enumeration: Create and all types behind it open the data set.
    if (request_.REQTYPE >= RequestType::Create) return open();
    // Without an open that succeeded there are no files to work on.
    if (request_.files == nullptr) return kFileFailed;
    switch (request_.REQTYPE) {
      case RequestType::Read:
        if (hasKeyFile()) return readByKey(arguments.key, whole(buffer));
        return readByNumber(arguments.recordNumber, whole(buffer));
      case RequestType::ReadNext:
        return readNext(whole(buffer));
      case RequestType::Append:
        return append(whole(arguments.record));
      case RequestType::Rewrite:
        return rewrite(whole(arguments.record));
      default:
        return close();
    }
  }

 private:
  bool hasKeyFile() const { return traitsOf(row_.kind).hasKeyFile; }
  DataSetFileCtl& files() const { return *request_.files; }

  template <typename Byte>
  std::span<Byte> whole(std::span<Byte> record) const {
    return slice(record, 0, request_.recordLength);
  }
  std::uint64_t offsetOf(std::uint32_t recordNumber) const {
    // Record numbers start at 1, so record 3 of 100 bytes lies at offset 200. The product is
    // formed in 64 bits because it can exceed 32; number 0 wraps to the highest one.
    return std::uint64_t{recordNumber - 1} * request_.recordLength;
  }
  ByteView treeKey(ByteView key) {
    if (row_.kind != DataSetKind::Dix) return key;
    // Kept in a member because the returned view must outlive this call. The next key overwrites
    // it.
    swappedKey_ = btswapkey(key);
    return swappedKey_;
  }
  void release() {
    request_.files.reset();
    request_.nodeCache.reset();
  }

  int open() {
    // Runs on each way out until dismissed, so a failed open leaves no files behind and later
    // requests are turned away.
    ScopeExit undo([this] { release(); });
    try {
      request_.files = std::make_unique<DataSetFileCtl>();
      if (hasKeyFile()) request_.nodeCache = std::make_unique_for_overwrite<BTreeNodeCache>();
    } catch (const std::bad_alloc&) {
      return kNoRequestStorage;
    }
    // Must be set before the key file is opened: reading the tree's header already fetches a node,
    // and whether copies of nodes are kept depends on this flag.
    files().writable = request_.REQTYPE != RequestType::OpenRead;
    int rc = openFile(row_.dataFile, files().dataFile);
    if (rc == 0) rc = hasKeyFile() ? openKeyFile() : countRecords();
    if (rc == 0) undo.dismiss();
    return rc;
  }

  int openFile(const DataSetRow::FileName& name, os::File& file) const {
    switch (request_.REQTYPE) {
      case RequestType::Create:
        return fioopenc(name.data(), ctl_.indexNumber, file);
      case RequestType::OpenWrite:
        return fioopenw(name.data(), ctl_.indexNumber, file);
      case RequestType::OpenUpdate:
        return fioopenu(name.data(), ctl_.indexNumber, file);
      default:
        return fioopenr(name.data(), ctl_.indexNumber, file);
    }
  }

  int openKeyFile() {
    if (const int rc = openFile(row_.keyFile, files().keyFile)) return rc;
    if (request_.REQTYPE == RequestType::Create) {
      btcreate(ctl_, request_);
    } else {
      // Node 0 carries the tree's current root, which moves away from 0 once the first node has
      // filled up.
      const BTreeHeader header = btgethdr(ctl_, request_);
      files().root = header.root;
      files().capacity = header.capacity;
    }
    return 0;
  }

  int countRecords() {
    request_.recordCount = 0;
    const bool appends = request_.REQTYPE == RequestType::OpenWrite;
    const bool readsCan =
        request_.REQTYPE == RequestType::OpenRead && row_.kind == DataSetKind::Can;
    if (!appends && !readsCan) return 0;

    std::uint32_t size = 0;
    if (const int rc = fiolength(size, files().dataFile)) return rc;
    // Whole records only: 1050 bytes with records of 100 count as 10, and the 50 left over make an
    // append fail below.
    request_.recordCount = size / request_.recordLength;
    // Behind a torn record, no new one would lie where its number says.
    return appends && size % request_.recordLength != 0 ? kShortRead : 0;
  }

  int readByNumber(std::uint32_t recordNumber, ByteSpan record) const {
    return fioread(offsetOf(recordNumber), record, files().dataFile);
  }

  int readByKey(ByteView key, ByteSpan record) {
    std::uint32_t offset = 0;
    // The search settles for the first key that is not lower, so the record may belong to a higher
    // key than the one asked for.
    if (const int rc = btsearch(ctl_, request_, treeKey(key), offset)) return rc;
    if (offset % request_.recordLength != 0) return kFileFailed;
    files().position = offset;
    return fioread(offset, record, files().dataFile);
  }

  int readNext(ByteSpan record) {
    // Tested beforehand, since the sum below would not fit an offset of 32 bits.
    if (files().position > kAtEnd - request_.recordLength) return kFileFailed;
    const std::uint32_t offset = files().position + request_.recordLength;
    const int rc = fioread(offset, record, files().dataFile);
    // Moves only after a full read, so a repeated request tries the same place again.
    if (rc == 0) files().position = offset;
    // A data file that has lost its last records must not pass for a complete one.
    return rc == kEndOfFile && !treeReaches(ctl_, request_, offset) ? kNoRecord : rc;
  }

  int append(ByteView record) {
    std::uint32_t offset = kAtEnd;
    if (const int rc = fiowrite(offset, record, files().dataFile)) return rc;
    // The record goes first, so the tree does not point to one that could not be written. By now
    // fiowrite() has replaced kAtEnd with the record's real offset. Keys have to rise from one
    // append to the next, or btinsert() ends the run.
    if (hasKeyFile()) btinsert(ctl_, request_, treeKey(record), offset);
    return 0;
  }

  int rewrite(ByteView record) {
    // The record names its own place: its first four bytes are its number.
    const std::uint64_t place = offsetOf(loadLE<std::uint32_t>(record, 0));
    // Protects the narrowing below, and keeps kAtEnd itself from reaching fiowrite(), which would
    // append instead.
    if (place >= kAtEnd) return EFBIG;
    auto offset = static_cast<std::uint32_t>(place);
    return fiowrite(offset, record, files().dataFile);
  }

  int close() {
    // The request gives up its files even if closing fails, so it has to be opened again before
    // further use.
    const ScopeExit always([this] { release(); });
    if (const int rc = closeFile(files().dataFile)) return rc;
    if (!hasKeyFile()) return 0;
    // Appending changes the root in memory only. It is written to node 0 here, after the data file
    // has been synced and closed, and just when the tree has grown a new root.
    if (files().writable && btgethdr(ctl_, request_).root != files().root) btputhdr(ctl_, request_);
    return closeFile(files().keyFile);
  }

  int closeFile(os::File& file) const {
    const int rc = files().writable ? file.sync() : 0;
    return rc != 0 ? rc : fioclose(file);
  }

  SystemCtlBlk& ctl_;
  KOVDSARQ& request_;
  const DataSetRow& row_;
  DixKey swappedKey_;
};

// Ends the run on a request that makes no sense, instead of returning a code. The handler
// therefore sees only known types that suit the kind of data set.
const DataSetRow& checkedRow(SystemCtlBlk& ctl, const KOVDSARQ& request) {
  const DataSetName name = request.REQTAB;
  if (!isPhysical(name.generation())) g_abend_func(ctl, "BT102", name.view());
  const DataSetRow* row = findDataSetRow(name);
  if (row == nullptr) g_abend_func(ctl, "BT101", name.view());
  if (request.REQTYPE < RequestType::Read || request.REQTYPE > RequestType::OpenUpdate) {
    g_abend_func(ctl, "BT100");
  }
  if (!isAllowed(request.REQTYPE, row->kind)) g_abend_func(ctl, "BT101", name.view());
  return *row;
}

std::string describe(const KOVDSARQ& request) {
  return "REQTYPE=" + std::to_string(static_cast<int>(request.REQTYPE)) +
         ", REQTAB=" + std::string(request.REQTAB.view());
}

std::string describeResult(const KOVDSARQ& request, int rc) {
  if (rc == kNoRequestStorage) return "ALLOC failed in " + describe(request);
  return describe(request) + " RC=" + std::to_string(rc);
}

}  // namespace

// The outcome of the request is in `rc`; the returned value is 0 whatever happened.
int g_index_handler(SystemCtlBlk& ctl, KOVDSARQ& request, int& rc,
                    const RequestArguments& arguments, ByteSpan buffer) {
  rc = 0;
  if (ctl.isTracing()) g_ctrace(ctl, "BTI00", describe(request), TraceLevel::Entry);
  rc = Handler(ctl, request, checkedRow(ctl, request)).perform(arguments, buffer);
  if (ctl.isTracing()) g_ctrace(ctl, "BTI99", describeResult(request, rc), TraceLevel::Exit);
  return 0;
}

}  // namespace orn
