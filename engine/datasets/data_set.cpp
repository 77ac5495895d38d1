// An open data set: its requests, record headers and failures.
#include "engine/datasets/data_set.h"

namespace orn {

// Sends the requests of an open data set through one request block to g_index_handler and turns
// bad return codes into failures. attach must supply that block before any request is made, and
// close ends its use. A failed request marks the data set and leaves the call by CallFailed, which
// serve catches and reports as a code. Record headers get their stamp here, and the same stamp is
// compared when a record is checked.
KOVDBAR::KOVDBAR() = default;
KOVDBAR::~KOVDBAR() = default;

std::string eyeCatcherOf(DataSetName name) {
  const auto digit = static_cast<char>('0' + slotGroupOf(name.generation()));
  return "KOV" + std::string(name.kind()) + digit + '0';
}

DataSetKind checkedKindOf(SystemCtlBlk& ctl, DataSetName name, DataSet::Where where) {
  const std::optional<DataSetKind> kind = kindOf(name);
  if (!kind) g_abend_func(ctl, "DS001", name.view(), where);
  return *kind;
}

DataSet::DataSet(const Opening& opening)
    : ctl_(opening.ctl), name_(opening.name), kind_(opening.kind), mode_(opening.mode) {}

void DataSet::attach(KOVDSARQ opened) {
  request_ = std::move(opened);
  recordCount_ = request_.recordCount;
  // Must be read now, because the next request overwrites REQTYPE.
  wasCreated_ = request_.REQTYPE == RequestType::Create;
}

bool DataSet::close() {
  std::uint8_t rc = kRcDone;
  // After a failure the pending record is not written. If writing it fails here, the files are
  // still closed, and the result is false because of rc.
  if (!hasFailed_ && hasPendingRecord()) {
    serve(rc, "DS03A", [this] { writePendingRecord("DS03A"); });
  }
  if (request(RequestType::Close) != 0) {
    trace("DS03B");
    return false;
  }
  return rc == kRcDone;
}

void DataSet::trace(std::string_view id, Where where) const {
  if (ctl_.isTracing()) g_ctrace(ctl_, id, eyeCatcherOf(name_), TraceLevel::Error, where);
}

void DataSet::refuse(std::string_view id, Where where) const {
  trace(id, where);
  throw CallFailed();
}

void DataSet::fail(std::string_view id, Where where) {
  // Makes requireUsable refuse later calls, whereas refuse alone leaves the data set usable.
  hasFailed_ = true;
  refuse(id, where);
}

void DataSet::abend(std::string_view id, Where where) const {
  g_abend_func(ctl_, id, name_.view(), where);
}

int DataSet::request(RequestType type, const RequestArguments& arguments, ByteSpan buffer) {
  request_.REQTYPE = type;
  try {
    g_index_handler(ctl_, request_, request_.returnCode, arguments, buffer);
  } catch (const EngineAbend&) {
    // The close that cleans up must not write the same record again.
    hasFailed_ = true;
    throw;
  }
  return request_.returnCode;
}

void DataSet::append(ByteView record, std::string_view id) {
  if (request(RequestType::Append, {.record = record}) != 0) fail(id);
  // Counted only after success, since fail throws.
  ++recordCount_;
}

void DataSet::rewrite(ByteView record, std::string_view id) {
  if (request(RequestType::Rewrite, {.record = record}) != 0) fail(id);
}

void DataSet::readByNumber(std::uint32_t number, ByteSpan record, std::string_view id) {
  if (request(RequestType::Read, {.recordNumber = number}, record) != 0) fail(id);
  // A read can succeed and still deliver a record that carries another number; that fails the data
  // set too.
  if (loadLE<std::uint32_t>(record, relative::kNumber) != number) fail(id);
}

bool DataSet::found(int rc, std::string_view id) {
  // kNoRecord is an ordinary answer and does not mark the data set as failed.
  if (rc != 0 && rc != kNoRecord) fail(id);
  return rc == 0;
}

bool DataSet::readByKey(ByteView key, ByteSpan record, std::string_view id) {
  return found(request(RequestType::Read, {.key = key}, record), id);
}

bool DataSet::readNext(ByteSpan record, std::string_view id) {
  return found(request(RequestType::ReadNext, {}, record), id);
}

const IndexStamp& DataSet::stamp() const {
  return isPrimary(name_.generation()) ? accessRecord().primaryStamp : accessRecord().updateStamp;
}

std::uint32_t DataSet::recordPosition() const { return request_.files->position; }

void DataSet::readAgain(std::uint32_t position, ByteSpan part, std::string_view id) {
  // Goes straight to the data file and leaves the request block as it is.
  if (fioread(position, part, request_.files->dataFile) != 0) fail(id);
}

void DataSet::writeHeader(ByteSpan record, std::uint32_t number) const {
  // For a kind with a key file the number is ignored, and the caller has to put the key into the
  // record.
  if (!traitsOf(kind_).hasKeyFile) storeLE<std::uint32_t>(record, relative::kNumber, number);
  // The length counts from the stamp to the end of the record: with the stamp at offset 6, a
  // record of 512 bytes would store 506.
  storeLE<std::uint16_t>(record, lengthOffsetOf(kind_), recordLength() - stampOffsetOf(kind_));
  storeBytes(record, stampOffsetOf(kind_), stamp());
}

std::string_view DataSet::stampMismatch(ByteView record) const {
  if (!accessRecord().checksStamps) return {};
  const ByteView stored = slice(record, stampOffsetOf(kind_), sizeof(IndexStamp));
  // The stamps are compared byte by byte. A positive order means that the record's stamp sorts
  // before the expected one; for a negative order the message depends on the generation.
  const int order = std::memcmp(stamp().data(), stored.data(), stored.size());
  if (order == 0) return {};
  if (order > 0) return "DS00B";
  return isPrimary(name_.generation()) ? "DS00C" : "DS00D";
}

void DataSet::checkStamp(ByteView record, Where where) const {
  const std::string_view id = stampMismatch(record);
  if (!id.empty()) refuse(id, where);
}

}  // namespace orn
