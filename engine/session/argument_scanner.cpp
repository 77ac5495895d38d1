// The scanner of parameter texts.
#include "code/eheaders/argument_scanner.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace orn {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kDefaultDelimiters = "(+|)^,'\0"sv;
constexpr char kQuote = '\'';
constexpr std::size_t kNameLength = 8;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isAmong(char c, std::string_view set) { return std::ranges::find(set, c) != set.end(); }

// No digits at all are 0.
std::optional<std::int32_t> valueOf(std::string_view digits) {
  std::int32_t value = 0;
  if (digits.empty()) return value;
  if (!std::ranges::all_of(digits, isDigit)) return std::nullopt;
  if (std::from_chars(digits.begin(), digits.end(), value).ec != std::errc()) return std::nullopt;
  return value;
}

bool isName(std::string_view token) {
  const auto startsName = [](char c) { return isLetter(c) || isAmong(c, "@#$"); };
  const auto continuesName = [&](char c) {
    return startsName(c) || isDigit(c) || isAmong(c, "-_");
  };
  return startsName(token.front()) && std::ranges::all_of(token, continuesName) &&
         std::ranges::all_of(token.substr(std::min(token.size(), kNameLength)), isDigit);
}

void classify(Argument& argument) {
  const std::string_view token = argument.text;
  const std::size_t dash = token.find('-');
  const bool hasDash = dash != std::string_view::npos;
  const auto first = valueOf(token.substr(0, dash));
  const auto second = valueOf(hasDash ? token.substr(dash + 1) : "");
  if (first && second) {
    argument.kind = hasDash ? ArgumentClass::Range : ArgumentClass::Number;
    argument.first = *first;
    argument.second = *second;
  } else {
    argument.kind = isName(token) ? ArgumentClass::Name : ArgumentClass::String;
  }
}

std::int16_t positionOf(std::size_t index) { return static_cast<std::int16_t>(index + 1); }

// The bytes from `start` up to `stop`, as far as the text has them.
Argument tokenAt(std::string_view text, std::size_t start, std::size_t stop, ArgumentClass kind) {
  return {.kind = kind,
          .text = text.substr(std::min(start, text.size()), stop - start),
          .position = positionOf(start),
          .end = positionOf(stop - 1),
          .next = positionOf(stop)};
}

Argument quotedAt(std::string_view text, std::size_t quote) {
  const std::size_t start = quote + 2;
  const std::size_t length = start <= text.size() ? static_cast<std::uint8_t>(text[quote + 1]) : 0;
  const std::size_t stop = start + length;
  Argument argument = tokenAt(text, start, stop, ArgumentClass::Quoted);
  if (stop > text.size()) argument.next = 0;
  if (stop < text.size() && text[stop] == kQuote) ++argument.next;
  return argument;
}

}  // namespace

Argument kovsrnxt(std::string_view text, std::int16_t position, std::string_view delimiters) {
  if (position <= 0) return {};
  const std::size_t start = text.find_first_not_of(' ', position - 1);
  if (start == std::string_view::npos) return {};
  if (text[start] == kQuote) return quotedAt(text, start);

  if (delimiters.empty()) delimiters = kDefaultDelimiters;
  std::size_t stop = start;
  while (stop < text.size() && text[stop] != ' ' && !isAmong(text[stop], delimiters)) ++stop;
  if (stop == start) return tokenAt(text, start, start + 1, ArgumentClass::Delimiter);

  Argument argument = tokenAt(text, start, stop, ArgumentClass::String);
  if (stop == text.size()) argument.next = 0;
  classify(argument);
  return argument;
}

}  // namespace orn
