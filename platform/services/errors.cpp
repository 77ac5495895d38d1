// Error sentences, the exception, and the reason table.
#include "platform/services/errors.h"

#include <charconv>
#include <cstdio>
#include <new>
#include <optional>

#include "platform/services/trace.h"

namespace orn {
namespace {

// A reason id is one of three things:
//   - one of these,
constexpr struct {
  std::string_view id;
  Error code;
} kNamedReasons[] = {
    {"RD212", Error::DocumentNotFound},
    {"RD213", Error::DocumentLeftOut},
    {"RDR07", Error::DocumentUnreadable},
    {"RD220", Error::DocumentUnavailable},
};

//   - one of the engine's: a family's three characters and two digits, which are added to the
//     family's first code,
constexpr struct Family {
  std::string_view prefix;
  unsigned firstCode;
  std::string_view sentence;
} kFamilies[] = {
    {"BII", 2000, "the documents to be removed cannot be looked up or noted"},
    {"BIS", 2100, "the collection of documents cannot be started or ended"},
    {"UP1", 2200, "the deleted documents cannot be sorted"},
    {"UP2", 2300, "the file of document lists cannot be created"},
    {"UP4", 2400, "the maps of document ids cannot be updated"},
    {"UP7", 2500, "the deleted documents cannot be taken out of the index"},
    {"UPS", 2600, "a step of the update failed"},
    {"RI1", 2700, "the documents cannot be renumbered"},
    {"RI6", 2800, "the map from document numbers to ids cannot be reorganised"},
    {"RI7", 2900, "the map from document ids to numbers cannot be reorganised"},
    {"RIS", 3000, "a step of the reorganisation failed"},
};
constexpr unsigned kFamilySize = 100;

//   - or "E" and any other code in four digits.
constexpr char kCodePrefix = 'E';
constexpr std::size_t kReasonLength = 5;
constexpr unsigned kLargestCodeWithReason = 9999;

const Family* familyOf(Error code) {
  for (const Family& family : kFamilies) {
    if (static_cast<unsigned>(code) - family.firstCode < kFamilySize) return &family;
  }
  return nullptr;
}

std::optional<unsigned> numberIn(std::string_view digits) {
  unsigned number = 0;
  const char* end = digits.data() + digits.size();
  if (std::from_chars(digits.data(), end, number).ptr != end) return std::nullopt;
  return number;
}

std::string padded(std::string_view prefix, unsigned number) {
  const std::string digits = std::to_string(number);
  return std::string(prefix).append(kReasonLength - prefix.size() - digits.size(), '0') + digits;
}

}  // namespace

std::string_view errorSentence(Error code) {
  switch (code) {
#define ORN_ERROR(number, name, sentence) \
  case Error::name:                       \
    return sentence;
#include "platform/services/error_table.inc"
#undef ORN_ERROR
  }
  const Family* family = familyOf(code);
  return family ? family->sentence : "the request failed";
}

KOVException::KOVException(Error code, std::vector<std::string> inserts,
                           std::source_location location)
    : code_(code), inserts_(std::move(inserts)), location_(location), text_(errorSentence(code)) {
  if (inserts_.size() > kMaxInserts) inserts_.resize(kMaxInserts);
  const char* separator = ": ";
  for (const std::string& insert : inserts_) {
    text_ += separator + insert;
    separator = ", ";
  }
  text_ += " (" + std::to_string(getServerRC()) + ")";
}

void KOVException::logAndThrow() const {
  if (KOVTrace::isActive()) {
    const std::string_view file = location_.file_name();
    const std::string origin = std::string(file.substr(file.rfind('/') + 1)) + ":" +
                               std::to_string(location_.line()) + " " + location_.function_name();
    KOVTrace::write(TraceLevel::Error, origin, text_);
  }
  throw *this;
}

void KOVException::outOfStorage(std::source_location location) {
  KOVException(Error::OutOfStorage, {}, location).logAndThrow();
}

KOVException currentError() {
  try {
    throw;
  } catch (const KOVException& error) {
    return error;
  } catch (const std::bad_alloc&) {
    return KOVException(Error::OutOfStorage);
  } catch (const std::exception& error) {
    return KOVException(Error::Internal, {error.what()});
  } catch (...) {
    return KOVException(Error::Internal);
  }
}

Error reasexc::getExcID(std::string_view reasonId) {
  if (reasonId.size() != kReasonLength) return Error::UnknownReason;
  for (const auto& named : kNamedReasons) {
    if (named.id == reasonId) return named.code;
  }
  for (const Family& family : kFamilies) {
    if (!reasonId.starts_with(family.prefix)) continue;
    const auto number = numberIn(reasonId.substr(family.prefix.size()));
    if (number) return static_cast<Error>(family.firstCode + *number);
  }
  const auto code = reasonId[0] == kCodePrefix ? numberIn(reasonId.substr(1)) : std::nullopt;
  return code ? static_cast<Error>(*code) : Error::UnknownReason;
}

std::string reasexc::getReasonCode(Error code) {
  const auto number = static_cast<unsigned>(code);
  for (const auto& named : kNamedReasons) {
    if (named.code == code) return std::string(named.id);
  }
  if (const Family* family = familyOf(code)) return padded(family->prefix, number % kFamilySize);
  if (number > kLargestCodeWithReason) return getReasonCode(Error::UnknownReason);
  return padded({&kCodePrefix, 1}, number);
}

}  // namespace orn
