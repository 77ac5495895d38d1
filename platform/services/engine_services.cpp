// The engine's core trace, its abnormal end and its base-41 codes.
#include "platform/services/engine_services.h"

#include <utility>

namespace orn {
namespace {

// Traces engine data, turns an abnormal end into an exception, and writes and parses base-41
// numbers. g_abend_func records the end in the trace and throws an EngineAbend; KOVAbendHandler
// turns that into a KOVException with the same source location. The digits' order in this string
// is their value, for writing and parsing alike.
constexpr std::string_view kBase41Digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_-+=@";
static_assert(kBase41Digits.size() == 41);

// Trace data may be binary, and a record is one line of text.
std::string printable(std::string_view data) {
  constexpr std::string_view kHexDigits = "0123456789ABCDEF";
  std::string text;
  for (const std::uint8_t byte : asBytes(data)) {
    if (byte >= ' ' && byte <= '~') {
      text += static_cast<char>(byte);
    } else {
      // A line feed becomes the four characters \x0A and so cannot split the record.
      text += {'\\', 'x', kHexDigits[byte / 16], kHexDigits[byte % 16]};
    }
  }
  return text;
}

std::string placeOf(const std::source_location& location) {
  const std::string_view path = location.file_name();
  // Without a slash, rfind gives npos, which plus 1 is 0, and the whole name is kept.
  return std::string(path.substr(path.rfind('/') + 1)) + ":" + std::to_string(location.line());
}

}  // namespace

void writeCoreTrace(const EngineContext& context, std::string_view id, std::string_view data,
                    TraceLevel level, const std::source_location& location) {
  // The trace object gets the raw bytes; only the text trace gets them escaped.
  if (context.traceObject != nullptr) context.traceObject->record(id, data, level);
  if (KOVTrace::isActive()) {
    KOVTrace::write(level, placeOf(location), std::string(id) + " " + printable(data));
  }
}

EngineAbend::EngineAbend(std::string_view id, std::string_view insert,
                         const std::source_location& location, std::optional<FileFailure> cause)
    : id_(id),
      insert_(insert),
      location_(location),
      cause_(std::move(cause)),
      text_("abnormal end " + id_) {
  if (!insert.empty()) text_ += " " + printable(insert);
}

void g_abend_func(const EngineContext& context, std::string_view id, std::string_view insert,
                  const std::source_location& location) {
  g_ctrace(context, id, insert, TraceLevel::Error, location);
  throw EngineAbend(id, insert, location);
}

void g_abend_func(const EngineContext& context, std::string_view id, std::string_view insert,
                  FileFailure cause, const std::source_location& location) {
  g_ctrace(context, id, insert, TraceLevel::Error, location);
  throw EngineAbend(id, insert, location, std::move(cause));
}

void KOVAbendHandler::handleAbend(const EngineAbend& abend) {
  try {
    // The exit is cleared before it runs, so it runs once at most, even if it throws.
    if (const auto exit = std::exchange(exit_, nullptr)) exit();
  } catch (const std::exception&) {
    // The first failure is the one to report; a second one only follows from it.
  }
  if (const std::optional<FileFailure>& cause = abend.cause()) {
    std::vector<std::string> inserts{cause->path};
    // With an empty `why` the id becomes the second insert instead of the third.
    if (!cause->why.empty()) inserts.push_back(cause->why);
    inserts.push_back(abend.id());
    KOVException(cause->code, std::move(inserts), abend.location()).logAndThrow();
  }
  Error code = reasexc::getExcID(abend.id());
  // An id without a reason code of its own is reported as a general abend, with the id as its
  // first insert.
  if (code == Error::UnknownReason) code = Error::EngineAbend;
  std::vector<std::string> inserts{abend.id()};
  if (!abend.insert().empty()) inserts.push_back(printable(abend.insert()));
  KOVException(code, std::move(inserts), abend.location()).logAndThrow();
}

std::string base41(std::uint64_t number, std::size_t width) {
  std::string digits(width, '0');
  // Fills from the last digit, so 42 at width 3 is "011". Digits beyond the width are lost: 1681
  // at width 2 gives "00".
  for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit) {
    *digit = kBase41Digits[number % kBase41Digits.size()];
    number /= kBase41Digits.size();
  }
  return digits;
}

bool parseBase41(std::string_view digits, std::uint64_t& number) {
  number = 0;
  for (const char digit : digits) {
    const std::size_t value = kBase41Digits.find(digit);
    if (value == std::string_view::npos) return false;
    // "011" runs through 0 and 1 to 42. An empty text is 0 and succeeds; after a failure `number`
    // holds the digits before the bad one.
    number = number * kBase41Digits.size() + value;
  }
  return true;
}

}  // namespace orn
