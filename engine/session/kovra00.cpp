// Paging the result of a query ("GETL") and purging queries ("PURQ").
#include <algorithm>
#include <limits>

#include "code/eheaders/argument_scanner.h"
#include "code/eheaders/core_requests.h"
#include "code/eheaders/messages.h"
#include "code/eheaders/session_control_block.h"
#include "code/eheaders/session_data.h"
#include "engine/session/query_layout.h"
#include "engine/session/request_handlers.h"

namespace orn {
namespace {

using Insert = MessageInsert;

// "GETL" hands out the result list of a query page by page, and "PURQ" releases the session data
// of queries. The first "GETL" checks the query number and the wanted range, puts the header
// values into the reply and prepares a work block; then a page is filled. While entries remain, a
// pending continuation makes the next "GETL" go straight on to the next page. A ResultRequest
// lives for one request only, so the range, the work block and the continuation are kept in the
// session.
constexpr std::string_view kGetList = "GETL";
constexpr std::string_view kPurge = "PURQ";

// The data of the abnormal end "RA099".
constexpr std::string_view kReadFailed = "06.07";
constexpr std::string_view kEntryMissing = "06.08";
constexpr std::string_view kListMissing = "06.90";

class ResultRequest {
 public:
  // A query in progress is not yet counted in the session's currentQuery, but can be addressed:
  // with 3 counted and one in progress, numbers up to 4 are accepted.
  explicit ResultRequest(SystemCtlBlk& scb)
      : scb_(scb),
        area_(*scb.requestArea),
        session_(*scb.session),
        state_(session_.queryState),
        arguments_(scb.parameters->text()),
        currentQuery_(session_.currentQuery + (state_.queryInProgress ? 1 : 0)) {}

  void run() {
    if (area_.code() == kGetList) {
      // The continuation outlives the last page: until another request comes, one more "GETL"
      // answers an empty page. The dispatcher drops it for any other request.
      if (session_.pendingContinuation == kGetList || beginList()) page();
    } else if (area_.code() == kPurge) {
      purge();
    } else {
      report("RA000", Severity::Refused);
    }
    state_.lastRequest = area_.code();
    state_.lastReturnCode = area_.returnCode();
    // The work block is needed only as long as a further page will read entries. The one extra
    // "GETL" after the last page finds the range used up and does not touch it.
    if (!pagesRemain()) state_.block = {};
  }

 private:
  // The pending code alone is not enough, since it is still set after the last page; the warning
  // is what tells that entries are left.
  bool pagesRemain() const {
    return session_.pendingContinuation == area_.code() &&
           area_.returnCode() == static_cast<std::int16_t>(Severity::Warning);
  }

  // Answers false, so that a check can end with it.
  bool report(std::string_view id, Severity severity, std::initializer_list<Insert> inserts = {}) {
    kovputMsg(scb_, "KOVRA00", id, severity, inserts);
    return false;
  }
  bool reject(std::string_view id, const Argument& argument, Severity severity = Severity::Error) {
    return report(id, severity, {Insert::characters(argument.text)});
  }

  // Checks a query number, and turns "*" into the current one. Other arguments pass as they are.
  bool readFirstArgument(Argument& argument) {
    argument = arguments_.next();
    if (!argument) return report("RA002", Severity::Error);
    if (argument.text == "*") {
      argument.kind = ArgumentClass::Number;
      argument.first = currentQuery_;
      // The "*" is refused when there is no query at all.
      return currentQuery_ != 0 || report("RA001", Severity::Error);
    }
    if (argument.kind != ArgumentClass::Number) return true;
    if (argument.first >= 1 && argument.first <= currentQuery_) return true;
    return report("RA004", Severity::Error, {Insert::number(argument.first)});
  }

  bool beginList() {
    Argument argument;
    if (!readFirstArgument(argument)) return false;
    if (argument.kind != ArgumentClass::Number) return reject("RA003", argument);
    const auto query = static_cast<std::uint16_t>(argument.first);

    area_.setReplyLength(result_page::kEntries - RequestArea::kReplyOffset);
    // The order matters: readEntryRange sets lastEntry, possibly to the largest number, and
    // copyListHeader then cuts it to the length of the list.
    if (!copyResultHeader(query) || !readEntryRange()) return false;
    copyListHeader(query);
    return true;
  }

  // The header kept in the session is used if it belongs to this query; otherwise the header is
  // read from the session data, and the kept one stays as it is.
  bool copyResultHeader(std::uint16_t query) {
    const SessionKey key = SessionKey::block(query, result_header::kItem);
    const SessionKey kept =
        state_.resultHeader.empty() ? SessionKey{} : SessionKey::of(state_.resultHeader);
    std::array<std::uint8_t, result_header::kSize> probe{};
    ByteView header = state_.resultHeader;
    if (kept != key) {
      const SessionDataResult read = sdmget(scb_, key, probe);  // the probe holds all we need
      // This can happen to a number within range: after query 2 of 3 has been purged, the current
      // number is still 3. So it gets a message and not an abnormal end.
      if (read.notFound()) {
        return report("RA024", Severity::Error,
                      {Insert::number(kept.blockNumber()), Insert::number(query)});
      }
      if (read.failed()) g_abend_func(scb_, "RA099", kReadFailed);
      header = probe;
    }
    storeLE<std::uint16_t>(area_.bytes(), result_page::kQuery, query);
    storeBytes(area_.bytes(), result_page::kLabel,
               slice(header, result_header::kLabel, result_header::kLabelSize));
    return true;
  }

  // Without an argument the range is the whole list, and a single number means from there to the
  // end. For a list of 30 entries, 11 gives 11 to 30, once copyListHeader has cut the end.
  bool readEntryRange() {
    Argument argument = arguments_.next();
    state_.optionC = argument.text == "C";
    if (state_.optionC) argument = arguments_.next();

    state_.firstEntry = 1;
    state_.lastEntry = std::numeric_limits<std::int32_t>::max();
    if (!argument) return true;
    if (argument.first < 1) return reject("RA025", argument);
    state_.firstEntry = argument.first;
    if (argument.kind != ArgumentClass::Range) return true;
    if (argument.second < 1) return reject("RA026", argument);
    state_.lastEntry = argument.second;
    return state_.lastEntry >= state_.firstEntry || report("RA027", Severity::Error);
  }

  void copyListHeader(std::uint16_t query) {
    const SessionKey key = SessionKey::block(query, document_list::kItem);
    std::array<std::uint8_t, document_list::kHeaderSize> header{};
    const SessionDataResult read = sdmget(scb_, key, header);
    // The result header was found just before, so a missing list is an abnormal end here and not a
    // message to the caller.
    if (!read.ok()) g_abend_func(scb_, "RA099", read.notFound() ? kListMissing : kReadFailed);
    g_ctrace(scb_, "X061E",
             asText(header).substr(document_list::kTracedFields, document_list::kTracedSize),
             TraceLevel::Note);

    state_.block = g_eye_allocate(scb_, document_list::kBlockSize, "RA00RMOV");
    if (!state_.block) g_abend_func(scb_, "RA099", kEntryMissing);
    // entryAt hands only this block and a position to sd_pointing, so the key of the query has to
    // be in the block, for later pages too.
    key.writeHeader(state_.block.bytes());

    const auto entries = loadLE<std::uint32_t>(header, document_list::kEntryCount);
    storeLE<std::uint32_t>(area_.bytes(), result_page::kValue,
                           loadLE<std::uint32_t>(header, document_list::kValue));
    storeLE<std::uint32_t>(area_.bytes(), result_page::kTotalEntries, entries);
    // Compared in 64 bits, because the unsigned count may exceed a 32-bit signed number; the
    // smaller of the two fits again. A start behind the end, such as 50 in a list of 30, leaves an
    // empty range and thus an empty page.
    state_.lastEntry = std::min<std::int64_t>(state_.lastEntry, entries);
  }

  // The index counts from 0, but the blocks from 1: index kEntriesPerBlock is the first entry of
  // block 2. An entry that comes back shorter than its used part is an abnormal end.
  ByteView entryAt(std::size_t index) {
    using namespace document_list;
    if (index >= kMostEntries) g_abend_func(scb_, "RA099", kEntryMissing);
    const ChainPosition position{.block = static_cast<std::uint16_t>(index / kEntriesPerBlock + 1),
                                 .offset = static_cast<std::uint16_t>(
                                     kEntries + index % kEntriesPerBlock * result_entry::kSize)};
    const ByteView entry =
        sd_pointing(scb_, state_.block.bytes(), state_.block.bytes(), position).bytes;
    if (entry.size() < result_entry::kUsedSize) g_abend_func(scb_, "RA099", kEntryMissing);
    return entry.first(result_entry::kUsedSize);
  }

  void page() {
    const std::size_t end = area_.replyEnd();
    std::size_t offset = result_page::kEntries;
    std::uint32_t count = 0;
    // Only whole slots are filled. With room for 8 entries, the range 11 to 30 goes out as 11 to
    // 18, 19 to 26 and 27 to 30. firstEntry lies in the session and so carries the position to the
    // next request.
    while (state_.firstEntry <= state_.lastEntry && offset + result_entry::kSize <= end) {
      storeBytes(area_.bytes(), offset, entryAt(state_.firstEntry - 1));
      // Advances by the full slot, although entryAt returns only its used part.
      offset += result_entry::kSize;
      ++state_.firstEntry;
      ++count;
    }
    storeLE<std::uint32_t>(area_.bytes(), result_page::kCount, count);
    area_.setReplyLength(offset - RequestArea::kReplyOffset);
    // On the last page neither the "more" mark nor the warning is set.
    if (state_.firstEntry > state_.lastEntry) return;
    session_.pendingContinuation = kGetList;
    area_.setMore();
    area_.setReturnCode(Severity::Warning);
  }

  void purge() {
    Argument argument;
    if (!readFirstArgument(argument)) return;
    // Arguments are handled one by one, and the first one refused ends the request; what was
    // purged before it stays purged. Only the first argument can be "*", as only readFirstArgument
    // replaces it.
    for (; argument; argument = arguments_.next()) {
      if (!purgeQueries(argument)) return;
    }
    if (state_.option == ReplyOption::AppendValue) dpools(scb_, PoolOperation::Close, "SQRYOCCL");
  }

  // With 5 as the current number, the range 3 to 8 gives a warning and purges 3 to 5, and 3 to 4
  // is purged without changing the current number. The ranges 7 to 9 and 4 to 2 are refused.
  bool purgeQueries(const Argument& argument) {
    const bool isRange = argument.kind == ArgumentClass::Range;
    if (!isRange && argument.kind != ArgumentClass::Number) return reject("RA032", argument);
    const std::int32_t first = argument.first;
    std::int32_t last = isRange ? argument.second : first;
    if (last > currentQuery_ && first <= currentQuery_) {
      report("RA031", Severity::Warning,
             {Insert::number(last), Insert::number(static_cast<std::uint16_t>(currentQuery_))});
      last = currentQuery_;
    }
    if (last < first || first == 0 || first > currentQuery_) {
      return reject("RA033", argument, Severity::Refused);
    }
    // Only a purge that reaches the newest query frees numbers; one in the middle leaves a gap.
    // currentQuery_ still has its value from the start of the request, even if an earlier argument
    // has wound back.
    if (last == currentQuery_) windBackTo(first - 1);
    for (std::int32_t query = first; query <= last; ++query) release(query);
    return true;
  }

  void windBackTo(std::uint16_t query) {
    // The minimum keeps a later argument from raising the number again: after 3 to 5, a further 5
    // would ask for 4, but 2 stays.
    session_.currentQuery = std::min(session_.currentQuery, query);
    // A query in progress is not part of currentQuery, so it is given up by its flag, and only if
    // the pool was closed.
    if (dpools(scb_, PoolOperation::Close, "QURWORDL") == 0) state_.queryInProgress = false;
  }

  void release(std::uint16_t query) {
    for (const std::string_view item :
         {"QURYDOCL", "QURESULT", "QUARGUML", "QURYOCCL", "QURYTEXT"}) {
      sdmrel(scb_, SessionKey::block(query, item));
    }
    // The number may be given out again, and the kept header would pass for the new query's.
    Bytes& kept = state_.resultHeader;
    if (!kept.empty() && SessionKey::of(kept) == SessionKey::block(query, result_header::kItem)) {
      kept.clear();
    }
  }

  SystemCtlBlk& scb_;
  RequestArea& area_;
  KOVSESCB& session_;
  QueryState& state_;
  ArgumentScanner arguments_;
  const std::int32_t currentQuery_;  // as it was when the request came
};

}  // namespace

void kovra00(SystemCtlBlk& scb) { ResultRequest(scb).run(); }

}  // namespace orn
