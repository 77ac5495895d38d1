// The exchange of single bytes with the client while a request runs.
#pragma once

#include <cstdint>
#include <string_view>

namespace orn {

struct SystemCtlBlk;

// Kept by the caller from one call to the next.
struct ClientExchange {
  bool sent = false;  // a byte has gone out, so the client's answer to it comes first
  char answer = 0;
  std::string_view resultId;  // "SVS01" to "SVS05" after a failure
};

// Takes the client's answer to the previous byte, if there was one. Unless that answer is not zero,
// sends `byte`; for 'd' it then waits for the answer at once. Returns 0 or the failure's code.
std::int32_t g_send_client(SystemCtlBlk& scb, char byte, ClientExchange& exchange);

}  // namespace orn
