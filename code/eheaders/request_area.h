// The record in which a core request and its reply travel.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/os/bytes.h"

namespace orn {

// How bad a message is. The worst one of a request is its return code.
enum class Severity : std::int16_t { Note = 0, Warning = 4, Error = 8, Severe = 12, Refused = 20 };

// Little-endian; the bytes that are not named are reserved.
//
//    0   4  request code, such as "GETL"
//    5   1  flags: 0x80 when the same request, without parameters, gives more results
//    6   2  area length: how many bytes from offset 44 on a handler may fill
//   16   2  return code
//   20   5  id of the message that set the return code, or blanks
//   28  16  the start of that message's inserts
//   44   2  reply length, counted in the request's own way
//   46      reply data
class RequestArea {
 public:
  static constexpr std::size_t kUsualSize = 32560;
  static constexpr std::int16_t kUsualAreaLength = 32512;
  static constexpr std::size_t kReplyOffset = 44;
  static constexpr std::size_t kReplyDataOffset = 46;

  // Never smaller than its header. The area length is the usual one whatever the size.
  explicit RequestArea(std::size_t size = kUsualSize);

  ByteSpan bytes() { return bytes_; }
  ByteView bytes() const { return bytes_; }

  std::string_view code() const;
  void setCode(std::string_view code);
  bool hasMore() const;
  void setMore();
  std::int16_t areaLength() const;
  void setAreaLength(std::int16_t length);

  std::int16_t returnCode() const;
  void setReturnCode(Severity severity);
  std::string_view messageId() const;
  std::string_view firstInserts() const;
  // Takes the message if it is worse than any before it.
  void noteMessage(std::string_view id, Severity severity, std::string_view inserts);

  // The offset behind the last byte that a handler may fill.
  std::size_t replyEnd() const;
  std::uint16_t replyLength() const;
  void setReplyLength(std::uint16_t length);
  // As at the start of a request: no message, no flags, no reply.
  void resetReply();

 private:
  Bytes bytes_;
};

// Null when storage is exhausted.
std::unique_ptr<RequestArea> newRequestArea(std::size_t size);
inline void deleteRequestArea(std::unique_ptr<RequestArea>& area) { area.reset(); }

}  // namespace orn
