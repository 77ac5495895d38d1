// Turning document numbers into external ids ("GLAD").
#include <algorithm>
#include <numeric>

#include "code/eheaders/core_requests.h"
#include "code/eheaders/id_maps.h"
#include "code/eheaders/session_control_block.h"
#include "engine/session/request_handlers.h"

namespace orn {
namespace {

// A "GLAD" request turns result entries into external ids and writes them to the reply area, each
// as a length, the id and one or two words. The entries are taken in rounds that fit one buffer;
// each round is looked up in the map, put back into the caller's order, filtered by the patterns
// and delivered. The counters `processed` and `written` tell the caller how far this got, because
// a full reply ends the work early without an error. kovgladn turns lack of memory and broken
// patterns into an error return code.
constexpr std::size_t kBufferSize = 26236;
constexpr std::size_t kLengthSize = sizeof(std::uint16_t);
constexpr std::size_t kWordSize = sizeof(std::uint32_t);

// The map is asked in ascending order, whatever the caller's order is. So a round is only as large
// as is sure to be answered in full.
constexpr std::size_t kLargestAnswer = kLengthSize + kMaxIdLength + kWordSize;
// Each number is charged with the longest possible answer plus its position slot, after the header
// and one word have been taken off the buffer.
constexpr std::size_t kRoundSize = (kBufferSize - CallerArea::kHeaderSize - kWordSize) /
                                   (kLargestAnswer + MapPositions::kSlotSize);

// Decides which ids are kept.
class IdFilter {
 public:
  // With no patterns, or a first one whose length byte leaves no text, rows_ stays null and every
  // id is kept. Otherwise the table is built once and stored in the parameters, so a later request
  // with the same object finds it ready. rows_ points into that object, which must outlive the
  // filter.
  explicit IdFilter(GladParameters& parameters) {
    const ByteView patterns = parameters.patterns;
    if (patterns.size() < kPatternText || patterns[0] <= kPatternText) return;
    if (!parameters.patternTable) parameters.patternTable = tableOf(patterns);
    rows_ = &*parameters.patternTable;
    // The letter of the first pattern decides for the whole list.
    mode_ = static_cast<char>(patterns[kModeLetter]);
  }

  bool hasKnownMode() const { return rows_ == nullptr || mode_ == kGroups || mode_ == kWholeIds; }

  bool keeps(std::string_view id) const {
    if (rows_ == nullptr) return true;
    if (mode_ == kWholeIds) return hasRow(std::string(id) + kSeparator);
    for (std::size_t end = 0; end < id.size(); ++end) {
      if (id[end] == kSeparator && hasRow(id.substr(0, end + 1))) return true;
    }
    return false;
  }

 private:
  static constexpr std::size_t kModeLetter = 1;
  static constexpr std::size_t kPatternText = 2;
  static constexpr char kGroups = 'P';
  static constexpr char kWholeIds = 'Q';
  static constexpr char kSeparator = '\\';

  // The sorted texts, each ending with the separator. Throws BoundsError for a broken list.
  static std::vector<std::string> tableOf(ByteView patterns) {
    std::vector<std::string> rows;
    for (ByteReader in(patterns); !in.atEnd();) {
      // The first byte of a pattern is its length, counting the two bytes before the text: a
      // length of 5 means three characters.
      const ByteView pattern = in.bytes(in.rest()[0]);
      std::string& row =
          rows.emplace_back(asText(slice(pattern, kPatternText, pattern.size() - kPatternText)));
      if (!row.ends_with(kSeparator)) row += kSeparator;
    }
    // Both unique() and the binary search in hasRow need the rows sorted.
    std::ranges::sort(rows);
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
  }

  bool hasRow(std::string_view text) const {
    return std::binary_search(rows_->begin(), rows_->end(), text);
  }

  const std::vector<std::string>* rows_ = nullptr;
  char mode_ = 0;
};

class IdLookup {
 public:
  // Both offsets count from the start of the area, so the end is cut off before the start. The two
  // bytes held back at the end let run() write its closing zero even when the reply is full.
  IdLookup(SystemCtlBlk& scb, GladParameters& parameters)
      : scb_(scb),
        area_(*scb.requestArea),
        parameters_(parameters),
        option_(scb.session->queryState.option),
        filter_(parameters),
        reply_(area_.bytes()
                   .first(area_.replyEnd() - kLengthSize)
                   .subspan(RequestArea::kReplyDataOffset)) {}

  void run() {
    if (filter_.hasKnownMode()) {
      deliverAll();
    } else {
      g_ctrace(scb_, "GL004", asText(parameters_.patterns), TraceLevel::Error);
    }
    area_.setReplyLength(reply_.position());
    // A zero length closes the list. It is written for an unknown mode as well, which makes that
    // reply an empty list.
    storeLE<std::uint16_t>(area_.bytes(), RequestArea::kReplyDataOffset + reply_.position(), 0);
  }

 private:
  void deliverAll() {
    for (auto rest = parameters_.entries; !rest.empty();) {
      const auto round = rest.first(std::min(rest.size(), kRoundSize));
      rest = rest.subspan(round.size());
      const std::vector<IdMapEntry> found = resolve(round);
      for (std::size_t i = 0; i < round.size(); ++i) {
        if (found[i].id.empty()) abend("GL002", CallerArea::kHeaderSize);
        // A filtered id counts as processed, but one that finds no room does not. If three of the
        // first seven entries are filtered out and the eighth does not fit, processed is 7 and
        // written is 4.
        if (filter_.keeps(found[i].id) && !deliver(round[i], found[i])) return;
        ++parameters_.processed;
      }
    }
  }

  // The map's entries, in the order of `round`.
  std::vector<IdMapEntry> resolve(std::span<const ResultEntry> round) {
    // Indices are sorted, not entries, so that the answers find their way back. Documents 30, 10,
    // 20 give the indices 1, 2, 0, and the first answer, for document 10, goes to found[1].
    std::vector<std::size_t> ascending(round.size());
    std::iota(ascending.begin(), ascending.end(), 0);
    std::ranges::sort(ascending, {}, [&](std::size_t i) { return round[i].document; });

    buffer_.clear();
    buffer_.requestReset(true);  // an earlier lookup may have run past the end of a generation
    // This first call carries no numbers; it only passes on the reset, before the real lookup.
    askMap();
    buffer_.requestReset(false);
    for (const std::size_t i : ascending) {
      if (!buffer_.addNumber(round[i].document)) break;
    }
    askMap();
    // Also catches the break above. The loop below relies on it, as it takes one place for each
    // answer.
    if (buffer_.count() != round.size()) mapFailed();

    std::vector<IdMapEntry> found(round.size());
    auto place = ascending.begin();
    for (const IdMapEntry& entry : buffer_) found[*place++] = entry;
    return found;
  }

  void askMap() {
    std::uint8_t rc = kRcDone;
    if (dsaginex(scb_, "XDIX", rc, std::nullopt, buffer_) != kRcDone) mapFailed();
  }

  // False when there is no room.
  bool deliver(const ResultEntry& entry, const IdMapEntry& found) {
    constexpr std::uint32_t kFirstByte = 0xFF;
    const bool appendsValue = option_ == ReplyOption::AppendValue;
    const std::size_t length = kLengthSize + found.id.size();
    // Room is tested for the whole entry before anything is written, so the reply holds no partial
    // entry. An id of 10 characters needs 2 + 10 + 4 = 16 bytes, or 20 with an appended value.
    if (length + (appendsValue ? 2 : 1) * kWordSize > reply_.remaining()) return false;

    std::uint32_t word = found.attribute;
    // Only the lowest byte gives way to the flag: attribute 0x12345678 with flag 0x01 becomes
    // 0x12345601.
    if (option_ == ReplyOption::Flag) word = (word & ~kFirstByte) | entry.flag;
    if (option_ == ReplyOption::Value) word = entry.value;
    // The length counts itself and the id, but not the words that follow: 12 for an id of 10
    // characters.
    reply_.le<std::uint16_t>(length);
    reply_.bytes(asBytes(found.id));
    reply_.le<std::uint32_t>(word);
    if (appendsValue) reply_.le<std::uint32_t>(entry.value);
    ++parameters_.written;
    return true;
  }

  [[noreturn]] void mapFailed() const {
    constexpr std::size_t kTracedBytes = 24;
    abend("GL001", kTracedBytes);
  }
  [[noreturn]] void abend(std::string_view id, std::size_t tracedBytes) const {
    g_ctrace(scb_, id, asText(buffer_.bytes().first(tracedBytes)), TraceLevel::Error);
    g_abend_func(scb_, "GLA01", id);
  }

  SystemCtlBlk& scb_;
  RequestArea& area_;
  GladParameters& parameters_;
  ReplyOption option_;
  IdFilter filter_;
  ByteWriter reply_;  // without the place of the closing zero
  RawBytes bufferBytes_{kBufferSize};
  // Has to be declared after bufferBytes_, because members are initialised in this order and it
  // works on those bytes.
  DixBuffer buffer_{bufferBytes_.span(), "*DSAGINEXBUFFER*"};
};

void refuse(SystemCtlBlk& scb, std::string_view traceId) {
  g_ctrace(scb, traceId, {}, TraceLevel::Error);
  scb.requestArea->setReturnCode(Severity::Error);
}

}  // namespace

void kovgladn(SystemCtlBlk& scb) {
  auto* parameters = dynamic_cast<GladParameters*>(scb.parameters->record());
  if (parameters == nullptr) return refuse(scb, "GL004");
  parameters->written = 0;
  parameters->processed = 0;
  // The constructor belongs inside the try as well, since it builds the pattern table and
  // allocates the buffer. When a later step throws, the counters keep what was reached.
  try {
    IdLookup(scb, *parameters).run();
  } catch (const std::bad_alloc&) {
    refuse(scb, "GL003");
  } catch (const BoundsError&) {
    refuse(scb, "GL004");
  }
}

}  // namespace orn
