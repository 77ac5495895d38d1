// The fields of the request area.
#include "code/eheaders/request_area.h"

#include <algorithm>
#include <new>

namespace orn {
namespace {

// Gives typed access to a request area, which is one run of bytes with fields at fixed offsets.
// Text fields are padded with blanks, and numbers are little-endian. The outcome of a request, its
// flags, return code, message and inserts, builds up through noteMessage and stays until
// resetReply clears it for the next one.
struct TextField {
  std::size_t offset;
  std::size_t length;
};
constexpr TextField kCode{0, 4};
constexpr TextField kMessageId{20, 5};
constexpr TextField kFirstInserts{28, 16};

constexpr std::size_t kReservedByte = 4;
constexpr std::size_t kFlags = 5;
constexpr std::size_t kAreaLength = 6;
constexpr std::size_t kReservedWord = 8;
constexpr std::size_t kReturnCode = 16;
constexpr std::size_t kReservedAfterReturnCode = 18;
constexpr std::size_t kReservedAfterMessageId = 26;

constexpr std::uint8_t kMoreFlag = 0x80;
constexpr std::int16_t kShortestAreaWithReply = 3;

// The result is a view into the area, so it changes when the field is written.
std::string_view loadText(ByteView area, TextField field) {
  return asText(slice(area, field.offset, field.length));
}

// The field is blanked first, so a short text leaves nothing of the old one behind and a long one
// is cut. The text must not be a view of the same field, which would be blanked before it is
// copied.
void storeText(ByteSpan area, TextField field, std::string_view text) {
  std::ranges::fill(slice(area, field.offset, field.length), ' ');
  storeBytes(area, field.offset, asBytes(text.substr(0, field.length)));
}

void clearOutcome(ByteSpan area) {
  area[kReservedByte] = 0;
  area[kFlags] = 0;
  storeLE<std::int16_t>(area, kReturnCode, 0);
  storeLE<std::int16_t>(area, kReservedAfterReturnCode, 0);
}

}  // namespace

RequestArea::RequestArea(std::size_t size) : bytes_(std::max(size, kReplyDataOffset), ' ') {
  // The area starts as blanks, and a number left that way would read as 8224 (0x2020), so the
  // numeric fields are set one by one.
  clearOutcome(bytes_);
  storeLE<std::uint32_t>(bytes_, kReservedWord, 0);
  setAreaLength(kUsualAreaLength);
  setReplyLength(0);
}

std::string_view RequestArea::code() const { return loadText(bytes_, kCode); }
void RequestArea::setCode(std::string_view code) { storeText(bytes_, kCode, code); }

bool RequestArea::hasMore() const { return (bytes_[kFlags] & kMoreFlag) != 0; }
void RequestArea::setMore() { bytes_[kFlags] |= kMoreFlag; }

std::int16_t RequestArea::areaLength() const { return loadLE<std::int16_t>(bytes_, kAreaLength); }
void RequestArea::setAreaLength(std::int16_t length) {
  storeLE<std::int16_t>(bytes_, kAreaLength, length);
}

std::int16_t RequestArea::returnCode() const { return loadLE<std::int16_t>(bytes_, kReturnCode); }
void RequestArea::setReturnCode(Severity severity) {
  storeLE<std::int16_t>(bytes_, kReturnCode, static_cast<std::int16_t>(severity));
}

std::string_view RequestArea::messageId() const { return loadText(bytes_, kMessageId); }
std::string_view RequestArea::firstInserts() const { return loadText(bytes_, kFirstInserts); }

void RequestArea::noteMessage(std::string_view id, Severity severity, std::string_view inserts) {
  // Only a more severe message replaces the one noted. Among equals the first stays, and after a
  // reset a severity of 0 is not noted at all.
  if (static_cast<std::int16_t>(severity) <= returnCode()) return;
  setReturnCode(severity);
  storeText(bytes_, kMessageId, id);
  storeText(bytes_, kFirstInserts, inserts);
}

std::size_t RequestArea::replyEnd() const {
  // The area length counts from the reply's offset. A negative one counts as 0, and the result
  // never passes the bytes that exist.
  return std::min(kReplyOffset + std::max<int>(areaLength(), 0), bytes_.size());
}

std::uint16_t RequestArea::replyLength() const {
  return loadLE<std::uint16_t>(bytes_, kReplyOffset);
}
void RequestArea::setReplyLength(std::uint16_t length) {
  storeLE<std::uint16_t>(bytes_, kReplyOffset, length);
}

// The request code, the area length and the reply's data are kept.
void RequestArea::resetReply() {
  clearOutcome(bytes_);
  storeLE<std::int16_t>(bytes_, kReservedAfterMessageId, 0);
  storeText(bytes_, kMessageId, {});
  storeText(bytes_, kFirstInserts, {});
  // An area length below 3 leaves the two bytes of the reply length untouched.
  if (areaLength() >= kShortestAreaWithReply) setReplyLength(0);
}

// Turns a shortage of storage into null, which the caller must test for.
std::unique_ptr<RequestArea> newRequestArea(std::size_t size) {
  try {
    return std::make_unique<RequestArea>(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace orn
