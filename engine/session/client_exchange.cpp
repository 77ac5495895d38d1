// The exchange of single bytes with the client.
#include "code/eheaders/client_exchange.h"

#include <string>

#include "code/eheaders/system_control_block.h"
#include "code/headers/protocol/chunked_transfer.h"

namespace orn {
namespace {

constexpr char kAnsweredAtOnce = 'd';
constexpr std::int32_t kMoreSegments = 9998;
constexpr std::int32_t kNotOneByte = 9999;

std::int32_t fail(SystemCtlBlk& scb, ClientExchange& exchange, std::string_view id,
                  std::int32_t code) {
  exchange.resultId = id;
  if (scb.isTracing()) g_ctrace(scb, id, "RC=" + std::to_string(code), TraceLevel::Error);
  return code;
}

std::int32_t receiveAnswer(SystemCtlBlk& scb, ClientExchange& exchange) {
  ReceivedSegment segment;
  if (const std::int32_t code = CsRecvData(scb.communicationBlock, segment)) {
    return fail(scb, exchange, "SVS02", code);
  }
  if (segment.value != 0) return fail(scb, exchange, "SVS03", segment.value);
  if (segment.more) return fail(scb, exchange, "SVS04", kMoreSegments);
  if (segment.data.size() != 1) return fail(scb, exchange, "SVS05", kNotOneByte);
  exchange.answer = static_cast<char>(segment.data[0]);
  return 0;
}

std::int32_t exchangeByte(SystemCtlBlk& scb, char byte, ClientExchange& exchange) {
  exchange.answer = 0;
  if (exchange.sent) {
    const std::int32_t code = receiveAnswer(scb, exchange);
    if (code != 0 || exchange.answer != 0) return code;
  }
  if (const std::int32_t code = CsSendData(scb.communicationBlock, asBytes({&byte, 1}), false, 0)) {
    return fail(scb, exchange, "SVS01", code);
  }
  exchange.sent = true;
  return byte == kAnsweredAtOnce ? receiveAnswer(scb, exchange) : 0;
}

}  // namespace

std::int32_t g_send_client(SystemCtlBlk& scb, char byte, ClientExchange& exchange) {
  g_ctrace(scb, "SVS00", {}, TraceLevel::Entry);
  const std::int32_t code = exchangeByte(scb, byte, exchange);
  if (code == 0) g_ctrace(scb, "SVS99", {}, TraceLevel::Exit);
  return code;
}

}  // namespace orn
