// A search as core requests: ACCS once, then QUER or QUEF, GETL, GLAD and PURQ for each query.
#include "modules/common/search/search_session.h"

#include <utility>
#include <vector>

#include "code/eheaders/request_area.h"

namespace orn {
namespace {

// Drives one engine session through the requests of a search. The constructor signs on and
// accesses the index, run() sends a query, fetch() lists a range of its hits and resolves them to
// ids, and dropHits() purges them. Every request after the access goes through send(), which turns
// failures into exceptions. Replies are read from the engine's one request area, so each is used
// up before the next request goes out.
constexpr std::string_view kNoDocumentsMessage = "AC246";
constexpr std::string_view kCurrentQuery = "*";

}  // namespace

AccessedContent::AccessedContent(const KOVSrchIndex& index)
    : dataDirectory(index.getDataDirectory().view()),
      indexNumber(index.getPosition()),
      stamp(index.getSearchController().contentStamp()) {}

SearchSession::SearchSession(const KOVSrchIndex& index, AccessedContent content)
    : content_(std::move(content)) {
  KOVActiveDB primary = kNoGeneration;
  KOVActiveDB update = kNoGeneration;
  index.getSearchController().getActiveDB(primary, update);
  // No model: it would go with the handle, and the lists of sections need no buffers of their own.
  engine_.init(primary, update, index.getIndexType(), index.get_indexID(), index.getPosition(),
               nullptr);
  KOVAccessMode mode;
  if (index.getIndexType() == kInflectionIndex) mode.dataSets = KOVAccessMode::kTwoDictionaries;
  try {
    engine_.abendHandler().run([&] { engine_.signOnAndAccess(mode); });
  } catch (const KOVException&) {
    // An index without documents still gets a session, for which run() sends no query.
    if (engine_.requestArea().messageId() != kNoDocumentsMessage) throw;
    hasDocuments_ = false;
  }
}

void SearchSession::run(QueryRequest& request) {
  dropHits();
  if (!hasDocuments_) return;
  send(request.plan.hasFreeText ? "QUEF" : "QUER", ReqParms(request));
  hasHits_ = true;
}

void SearchSession::fetch(std::uint32_t first, std::uint32_t last, const TakeHit& take) {
  std::vector<ResultEntry> hits;
  // Both ends are included: hits 11 to 20 make 10.
  hits.reserve(last - first + 1);
  ReqParms range(std::string(kCurrentQuery) + ' ' + std::to_string(first) + '-' +
                 std::to_string(last));
  do {
    send("GETL", range);
    const ResultPage page(engine_.requestArea());
    for (std::uint32_t i = 0; i < page.count(); ++i) hits.push_back(page[i]);
    // Only the first GETL names the range; those that continue it go out with empty parameters.
    range.clear();
  } while (engine_.requestArea().hasMore());
  resolve(hits, take);
}

void SearchSession::resolve(std::span<const ResultEntry> hits, const TakeHit& take) {
  GladParameters glad;
  // One GLAD may get through only part of the entries, and the next round starts behind those it
  // processed.
  for (; !hits.empty(); hits = hits.subspan(glad.processed)) {
    glad.entries = hits;
    send("GLAD", ReqParms(glad));
    ByteReader reply(engine_.requestArea().bytes().subspan(RequestArea::kReplyDataOffset));
    for (std::uint32_t i = 0; i < glad.written; ++i) {
      // The length counts its own two bytes: 10 means 8 bytes of id, and the value follows them.
      const ByteView id = reply.bytes(reply.le<std::uint16_t>() - sizeof(std::uint16_t));
      take(asText(id), reply.le<std::uint32_t>());
    }
  }
}

void SearchSession::dropHits() {
  // The flag is cleared before sending, so a PURQ that fails is not sent again.
  if (std::exchange(hasHits_, false)) send("PURQ", ReqParms(kCurrentQuery));
}

void SearchSession::send(std::string_view code, const ReqParms& parameters) {
  try {
    const auto rc = engine_.abendHandler().run([&] { return engine_.request(code, parameters); });
    // Warnings pass as success; any higher code is raised below with the request and its message
    // id.
    if (rc <= static_cast<std::int32_t>(Severity::Warning)) return;
  } catch (const BoundsError&) {
    raise(Error::FileRead, content_.dataDirectory);
  }
  raise(Error::UnknownReason, code, engine_.requestArea().messageId());
}

}  // namespace orn
