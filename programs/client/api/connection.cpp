// A client's connection to the server of an instance.
#include "programs/client/api/connection.h"

#include "code/headers/protocol/chunk_header.h"
#include "platform/os/file.h"

namespace orn {
namespace {

// A multiple of the longest chunk, so that a full segment divides into eight full chunks with no
// short one left over.
constexpr std::size_t kSegmentSize = 8 * ChunkHeader::kMaxLength;

void check(int error) {
  if (error != 0) raise(Error::ConnectionLost, os::errorText(error));
}

// Reads header and body in turn until the bytes run out. Group starts and ends become items of the
// same flat list, and the bodies point into `bytes`, which must outlive them.
std::vector<ReplyItem> itemsOf(ByteView bytes) {
  std::vector<ReplyItem> items;
  for (ByteReader in(bytes); !in.atEnd();) {
    const KOVDsItemHdr header = KOVDsItemHdr::decode(in.bytes(KOVDsItemHdr::kSize));
    items.push_back({header, asText(in.bytes(header.bodyLength()))});
  }
  return items;
}

}  // namespace

Request::Request(const CommandName& command) {
  buffer_.putFlag(Item::Request);
  buffer_.startGroup(Item::Envelope);
  buffer_.putChars(Item::CommandName, command.bytes());
  buffer_.endGroup(Item::Envelope);
  // Left open, so that whatever is put through data() lands inside this group; finish() closes it.
  buffer_.startGroup(Item::CommandData);
}

Request::Request(const CommandName& command, std::string_view index) : Request(command) {
  buffer_.putChars(Item::IndexName, index);
}

ByteView Request::finish() {
  // The exchange sets the mark and yields its old value, so the group is closed once however often
  // this is called.
  if (!std::exchange(finished_, true)) buffer_.endGroup(Item::CommandData);
  return buffer_.getSegment();
}

std::uint64_t ReplyItem::number() const {
  std::uint64_t number = 0;
  // The bytes 0x04 0xE4 give 4 * 256 + 228 = 1252. An empty body gives 0, and of more than eight
  // bytes only the last eight count.
  for (const std::uint8_t byte : asBytes(body)) number = number << 8 | byte;
  return number;
}

std::vector<ReplyItem> Reply::items() const& { return itemsOf(data); }

void Reply::raiseIfFailed() const {
  if (code == 0) return;
  // A search that returns its index's status ends with a result instead of inserts.
  std::vector<std::string> inserts;
  // Inserts are looked for in the final segment alone; segments before it may carry ordinary
  // results.
  for (const ReplyItem& item : itemsOf(ByteView(data).subspan(lastStart))) {
    if (item.codePoint == Item::ErrorInsert) inserts.emplace_back(item.body);
  }
  KOVException(static_cast<Error>(code), std::move(inserts)).logAndThrow();
}

Connection::Connection(const KOVLocation& instance) {
  const int error = socket_.connect(instance + kSocketName);
  // Either there is no socket file, or nobody listens on it any more. Both mean that no server
  // runs, which callers can tell from a connection that broke.
  if (error == ENOENT || error == ECONNREFUSED) raise(Error::NoServer);
  check(error);
}

Reply Connection::exchange(ByteView request) {
  // A request of exactly kSegmentSize goes out whole as the final segment. One of two and a half
  // sizes sends two segments marked as having more to come, then the half.
  for (; request.size() > kSegmentSize; request = request.subspan(kSegmentSize)) {
    sendSegment(request.first(kSegmentSize), true);
  }
  sendSegment(request, false);
  return receiveReply();
}

void Connection::sendSegment(ByteView segment, bool more) {
  check(sendInChunks(segment, more, 0, [this](ByteView bytes) { return socket_.send(bytes); }));
}

Reply Connection::receiveReply() {
  Reply reply;
  ChunkHeader header;
  do {
    // `header` is still that of the chunk before, so this notes where each segment begins. With
    // chunks of 100 and 50 bytes in one segment and 30 in the next, it ends up as 150.
    if (!header.moreChunks) reply.lastStart = reply.data.size();
    ChunkHeader::Encoded bytes;
    check(socket_.receive(bytes));
    header = ChunkHeader::decode(bytes);
    // Checked before the buffer grows by it.
    if (header.length > ChunkHeader::kMaxLength) check(EPROTO);
    reply.data.resize(reply.data.size() + header.length);
    check(socket_.receive(ByteSpan(reply.data).last(header.length)));
  } while (header.moreChunks || header.moreSegments);
  // The header of the last chunk supplies the return code.
  reply.code = header.value;
  return reply;
}

}  // namespace orn
