// The state of a caller between "SIGN" and "SOFF".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "code/eheaders/query_records.h"
#include "platform/services/engine_storage.h"

namespace orn {

class SessionPools;

// What the query requests of an index module share with "GETL", "GLAD" and "PURQ".
struct QueryState {
  std::string lastRequest;  // the last "GETL" or "PURQ"
  std::int16_t lastReturnCode = 0;

  // Set by the module
  bool queryInProgress = false;  // its number is the session's current one plus 1
  ReplyOption option = ReplyOption::None;
  Bytes resultHeader;  // the latest query's "QURESULT" record, if the module keeps it here

  // The last "GETL"
  bool optionC = false;
  std::int64_t firstEntry = 0;  // the next one to deliver
  std::int64_t lastEntry = 0;
  StorageBlock block;  // of the document list, kept for a continuation
};

struct KOVSESCB {
  KOVSESCB(std::string_view node, std::string_view name);
  ~KOVSESCB();

  std::string_view eyeCatcher = "**SESS.CTL.BLK**";
  std::string_view blockName = "SESSNCTL";
  std::string userNode;
  std::string userName;

  std::uint16_t currentQuery = 0;   // counted up by the module, and wound back by "PURQ"
  std::string pendingContinuation;  // the request whose results go on, if any
  QueryState queryState;
  std::unique_ptr<SessionPools> pools;
};

}  // namespace orn
