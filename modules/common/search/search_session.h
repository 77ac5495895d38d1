// An engine session that has accessed an index, and the core requests that a search sends to it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "code/eheaders/engine.h"
#include "code/eheaders/query_records.h"
#include "code/headers/admin/search_controller.h"
#include "code/headers/indexing/search_index.h"
#include "modules/common/search/query_request.h"

namespace orn {

// What a session has accessed. Its answers are right for as long as this is what a search finds.
struct AccessedContent {
  // The search controller of the index must have been started.
  explicit AccessedContent(const KOVSrchIndex& index);
  bool operator==(const AccessedContent&) const = default;

  std::string dataDirectory;
  std::uint16_t indexNumber;
  ContentStamp stamp;
};

// Every failure is a KOVException, after which the session is only fit to be destroyed.
class SearchSession {
 public:
  SearchSession(const KOVSrchIndex& index, AccessedContent content);

  const AccessedContent& content() const { return content_; }

  // Drops the hits of the query before.
  void run(QueryRequest& request);
  // Calls take(id, value) for the hits `first` to `last`, counted from 1.
  using TakeHit = std::function<void(std::string_view id, std::uint32_t value)>;
  void fetch(std::uint32_t first, std::uint32_t last, const TakeHit& take);
  void dropHits();

 private:
  void send(std::string_view code, const ReqParms& parameters);
  void resolve(std::span<const ResultEntry> hits, const TakeHit& take);

  friend class KeptSessions;

  AccessedContent content_;
  std::uint64_t lentAfterForgets_ = 0;  // how many times the pool had forgotten files at lending
  KOVEngine engine_;
  bool hasDocuments_ = true;
  bool hasHits_ = false;
};

}  // namespace orn
