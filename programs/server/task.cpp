// One request, from its first segment to the last one of its reply.
#include "programs/server/task.h"

#include "code/headers/protocol/chunked_transfer.h"
#include "code/headers/protocol/dispatcher.h"
#include "code/headers/protocol/stream_buffer.h"
#include "platform/os/process.h"
#include "programs/log.h"

namespace orn {
namespace {

// Whatever the command had written and not yet sent gives way to the inserts.
std::uint16_t writeFailure(KOVDsBuffer& out, const KOVException& error) {
  out.init();
  out.denySwapping();
  for (const std::string_view insert : error.inserts()) {
    // An insert longer than one item can hold is cut, not refused.
    out.putChars(Item::ErrorInsert, insert.substr(0, KOVDsItemHdr::kMaxBody));
  }
  return error.getServerRC();
}

}  // namespace

void Task::run(Connections& connections) {
  KOVShClientEntry& slot = block_.slot();
  slot.set_taskID(osCurrentThreadId());
  // A null connection is the sign to stop; the slot is then cleared on the way out.
  while (os::Socket* connection = connections.next()) {
    slot.set_handle(connection->descriptor());
    slot.set_status(KOVCommStatus::Serving);
    const bool inStep = serve(*connection);
    // The slot gives up the descriptor before the connection is kept or dropped, so it does not go
    // on showing one that this task has finished with.
    slot.set_handle(0);
    slot.set_status(KOVCommStatus::Idle);
    inStep ? connections.keep(*connection) : connections.drop(*connection, whyDropped_);
  }
  slot.init();
}

bool Task::serve(os::Socket& connection) noexcept {
  connection_ = &connection;
  // The task serves many connections, one after the other. Without this reset, the failure of one
  // client would make send() and receive() answer EPIPE for the next.
  connectionFailed_ = false;
  whyDropped_.reset();
  try {
    const bool inStep = serveRequest();
    // After a failure nothing more is flushed. `inStep` is tested last, so that the reply to a
    // request that was not read to its end still goes out before the connection is dropped.
    return !connectionFailed_ && codeFor(connection.flush()) == 0 && inStep;
  } catch (...) {
    if (!connectionFailed_) logLine("ornserver", currentError().what());
    return false;
  }
}

bool Task::serveRequest() {
  KOVDsBuffer out(&block_);
  ReceivedSegment first;
  if (const std::int32_t code = CsRecvData(&block_, first)) {
    // If the connection itself still works, the client is told why its segment was refused. The
    // connection is given up either way.
    if (!connectionFailed_) out.send(false, code);
    return false;
  }
  KOVDsBuffer in(&block_, first.data, first.more);
  first.data = Bytes();  // `in` holds a copy, and a segment may take 16 MiB
  const std::uint16_t returnCode = execute(in, out);
  // What the command left unread is discarded, or the next request on this connection would begin
  // in the middle of this one. If that fails, the reply is sent all the same.
  const bool inStep = in.discardRest();
  out.send(false, returnCode);
  return inStep;
}

std::uint16_t Task::execute(KOVDsBuffer& in, KOVDsBuffer& out) {
  try {
    return KOVRequestControl(in, out, environment_, &block_);
  } catch (...) {
    const KOVException error = currentError();
    // Other errors go to the client alone, as a return code with inserts.
    if (error.code() == Error::Internal) logLine("ornserver", error.what());
    return writeFailure(out, error);
  }
}

std::int32_t Task::send(std::int32_t&, std::int32_t, ByteView bytes) {
  // Once the connection has failed the socket is not used again. EPIPE stands in for its answer,
  // and codeFor() sets no reason for that, so the first reason is kept.
  return codeFor(connectionFailed_ ? EPIPE : connection_->send(bytes));
}

std::int32_t Task::receive(std::int32_t&, std::int32_t, ByteSpan bytes) {
  const int error = connectionFailed_ ? EPIPE : connection_->receive(bytes);
  const std::optional<os::Deadline>& deadline = connection_->inputDeadline();
  // A time-out is blamed on the whole request only if its deadline has passed. With no deadline,
  // or one still ahead, the client has merely stalled.
  const bool late = error == ETIMEDOUT && deadline && deadline->expired();
  return codeFor(error, late ? Connections::Why::RequestTimeUp : Connections::Why::Stalled);
}

std::int32_t Task::codeFor(int error, Connections::Why whyLate) {
  if (error == 0) return 0;
  connectionFailed_ = true;
  if (error == ETIMEDOUT) whyDropped_ = whyLate;
  if (error == ENOMEM) whyDropped_ = Connections::Why::NoMemory;
  // Only a time-out has a code of its own here: lack of memory shows in the log's reason, but the
  // caller sees ConnectionLost.
  return static_cast<std::int32_t>(error == ETIMEDOUT ? Error::PeerStalled : Error::ConnectionLost);
}

}  // namespace orn
