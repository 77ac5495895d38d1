// Requests and replies as literal bytes.
#pragma once

#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tests/support/served_instance.h"

namespace orn::test {

// The notation of `hex` for a data item with a text as its body.
inline std::string textItem(const char* codePoint, std::string_view text) {
  char length[8];
  std::snprintf(length, sizeof length, " %04zX", text.size() + 5);
  return std::string(length) + codePoint + "C1'" + std::string(text) + "' ";
}

// A whole request. `data` is what stands inside the command-data group, in the notation of `hex`.
inline Bytes requestBytes(std::string_view command, const std::string& data) {
  Bytes bytes = hex("0005 07D0 C1  0005 07D1 E2");
  appendBytes(bytes, hex("00"));
  bytes.push_back(command.size() + 5);
  appendBytes(bytes, hex("07D8 C1"));
  appendBytes(bytes, asBytes(fromUtf8(command, kEbcdicCcsid)));
  appendBytes(bytes, hex("0005 07D1 C5  0005 07D7 E2" + data + "0005 07D7 C5"));
  return bytes;
}

inline const std::string kDocs = "0009 003C C1 'DOCS' ";

// A request for the server's version of at least `size` bytes, with items that it passes over.
inline Bytes paddedPing(std::size_t size) {
  constexpr std::size_t kItem = 60'000;
  const std::string item = textItem("0000", std::string(kItem, 'x'));
  std::string items;
  for (std::size_t padded = 0; padded < size; padded += kItem) items += item;
  return requestBytes("KOVQSERV", items);
}

// Whether the server keeps the connection, seen without waiting. One that the server dropped before
// it had read all that was sent is reset rather than ended.
inline bool isOpenNow(const os::Socket& client) {
  char byte = 0;
  return recv(client.descriptor(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) < 0 && errno == EAGAIN;
}

// How many clients the server's log says it dropped for a reason, in all its lines: a line stands
// for "a client" or for "N clients", followed by the reason.
inline int clientsDroppedFor(const std::string& log, std::string_view reason) {
  int clients = 0;
  for (std::size_t at = 0; (at = log.find("dropped ", at)) != std::string::npos;) {
    at += std::strlen("dropped ");
    int count = 1;
    std::size_t end = at;
    if (log.compare(at, 9, "a client ") == 0 || log.compare(at, 9, "a client:") == 0) {
      end = at + 8;
    } else {
      count = std::atoi(log.c_str() + at);
      end = log.find(" clients", at);
      if (count <= 0 || end == std::string::npos) continue;
      end += std::strlen(" clients");
    }
    if (log.compare(end, reason.size(), reason) == 0) clients += count;
  }
  return clients;
}

class WireTest : public testing::Test {
 protected:
  Reply ask(std::string_view command, const std::string& data = kDocs) {
    return instance.client().connection().exchange(requestBytes(command, data));
  }

  testing::AssertionResult answers(std::string_view command, const std::string& data,
                                   const std::string& expected = "", int code = 0) {
    const Reply reply = ask(command, data);
    if (reply.code == code && reply.data == hex(expected)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << command << " gave " << reply.code << " "
                                       << testing::PrintToString(asText(reply.data));
  }

  ServedInstance instance;
};

}  // namespace orn::test
