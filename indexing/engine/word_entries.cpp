// The rarer paths of numbering a word, and its text.
#include "code/headers/indexing/word_entries.h"

#include "code/eheaders/words.h"
#include "platform/services/errors.h"
#include "platform/services/strings.h"

namespace orn {
namespace {

constexpr std::uint16_t kMaxCounter = 0xFFFF;
// Two bytes are reserved for each character, so the text fits the room even when it is stored as
// 16-bit units.
constexpr std::size_t kMaxCharacters = KOVWordEntry::kTextRoom / 2;

// Bytes below 0x80 can be stored as they are, without conversion. Empty text also passes and
// becomes a compact entry of length 0.
bool isAscii(std::string_view text, Ccsid ccsid) {
  return (ccsid == kSystemCcsid || ccsid == kUtf8Ccsid) &&
         std::ranges::all_of(asBytes(text), [](std::uint8_t byte) { return byte < 0x80; });
}

}  // namespace

void KOVDuaWork::checkLimits(std::uint16_t top, std::uint32_t value, std::uint32_t carry) {
  // Added in 64 bits so that the sum cannot wrap. A counter of 65534 with a carry of 1 reaches
  // 65535 and is refused.
  if (std::uint64_t{counter_} + carry >= kMaxCounter) raise(Error::WordCounterLimit);

  const std::uint16_t level = value & 0xFF;
  // Only the growth of the carry is added: going from 2 to 5 raises the counter by 3. A larger
  // carry also takes over the new top and level.
  if (carry_ < carry) {
    counter_ += carry - carry_;
    carry_ = carry;
  } else if (top_ >= top) {
    // With no larger carry and no higher top, the level can only rise.
    level_ = std::max(level_, level);
    return;
  }
  top_ = top;
  level_ = level;
}

void KOVDuaWork::startGroup(std::uint16_t group) {
  if (counter_ == kMaxCounter) raise(Error::WordCounterLimit);
  ++counter_;
  group_ = group;
  top_ = 0;
  level_ = 1;
}

void KOVDuaWork::storeText(KOVWordEntry& entry, std::string_view text, KOVEnumCCSID ccsid) {
  const ByteSpan area = entry.bytes().subspan(KOVWordEntry::kText);
  std::uint16_t length = 0;
  WordForm form = WordForm::Undecided;

  if (isAscii(text, ccsid)) {
    length = std::min(text.size(), kMaxCharacters);
    form = WordForm::Compact;
    storeBytes(area, 0, asBytes(text).first(length));
  } else {
    const std::u16string units = KOVString(text, ccsid).convert2Unicode();
    // The length counts bytes, not characters: three units make 6. Units are stored high byte
    // first, and the compaction then works in place on the same area.
    for (const char16_t unit : std::u16string_view(units).substr(0, kMaxCharacters)) {
      storeBE<std::uint16_t>(area, length, unit);
      length += sizeof unit;
    }
    g_compact_word(area, area, length, form);
  }

  entry.bytes_[KOVWordEntry::kLength] = static_cast<std::uint8_t>(length);
  entry.bytes_[KOVWordEntry::kForm] = static_cast<std::uint8_t>(form);
}

}  // namespace orn
