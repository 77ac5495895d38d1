// A client's connection to the server of an instance.
#pragma once

#include "code/headers/protocol/command_names.h"
#include "platform/os/socket.h"
#include "platform/services/buffer.h"
#include "platform/services/values.h"

namespace orn {

// A request under construction: the envelope is written, and the command data follow.
class Request {
 public:
  explicit Request(const CommandName& command);
  Request(const CommandName& command, std::string_view index);  // the data start with its name

  KOVBuffer& data() { return buffer_; }
  // Ends the command data; the bytes are valid as long as the request.
  ByteView finish();

 private:
  KOVNormalBuffer buffer_;
  bool finished_ = false;
};

struct ReplyItem : KOVDsItemHdr {
  std::string_view body;

  std::uint64_t number() const;  // the body as a big-endian number
};

struct Reply {
  // They point into `data`.
  std::vector<ReplyItem> items() const&;
  std::vector<ReplyItem> items() && = delete;
  // Raises the return code with the reply's inserts, unless it is 0.
  void raiseIfFailed() const;

  std::uint16_t code = 0;
  Bytes data;                 // of all segments
  std::size_t lastStart = 0;  // where in `data` the final segment starts
};

// A failure of the connection is Error::ConnectionLost.
class Connection {
 public:
  explicit Connection(const KOVLocation& instance);  // raises Error::NoServer

  // Sends a whole request and waits for its reply, whatever its return code.
  Reply exchange(ByteView request);
  Reply exchange(Request& request) { return exchange(request.finish()); }

  void sendSegment(ByteView segment, bool more);
  Reply receiveReply();

  os::Socket& socket() { return socket_; }

 private:
  os::Socket socket_;
};

}  // namespace orn
