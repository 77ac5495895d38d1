// Error codes, the exception that carries one, and the table of five-character reason ids.
#pragma once

#include <cstdint>
#include <exception>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace orn {

// Any 16-bit code may be cast to this type; those without a name still have a sentence.
enum class Error : std::uint16_t {
#define ORN_ERROR(code, name, sentence) name = (code),
#include "platform/services/error_table.inc"
#undef ORN_ERROR
};

// What the code means, in lower case and without a full stop.
std::string_view errorSentence(Error code);

class KOVException : public std::exception {
 public:
  static constexpr std::size_t kMaxInserts = 9;  // further ones are dropped

  explicit KOVException(Error code, std::vector<std::string> inserts = {},
                        std::source_location location = std::source_location::current());

  Error code() const { return code_; }
  std::uint16_t getServerRC() const { return static_cast<std::uint16_t>(code_); }
  const std::vector<std::string>& inserts() const { return inserts_; }
  const std::source_location& location() const { return location_; }
  // The sentence, the inserts and the code: "a file cannot be opened: /x/y (1000)".
  const char* what() const noexcept override { return text_.c_str(); }

  // Writes the error and its location to the trace, then throws a copy.
  [[noreturn]] void logAndThrow() const;
  [[noreturn]] static void outOfStorage(
      std::source_location location = std::source_location::current());

 private:
  Error code_;
  std::vector<std::string> inserts_;
  std::source_location location_;
  std::string text_;
};

// An error code together with the place in the source that names it.
struct ErrorAt {
  ErrorAt(Error code, std::source_location location = std::source_location::current())
      : code(code), location(location) {}

  Error code;
  std::source_location location;
};

// An insert is a text, a number, or a value with `view()` or `text()`.
template <typename T>
std::string insertText(const T& value) {
  if constexpr (std::is_same_v<T, char>) {
    return std::string(1, value);
  } else if constexpr (std::is_integral_v<T>) {
    return std::to_string(value);
  } else if constexpr (requires { value.view(); }) {
    return std::string(value.view());
  } else if constexpr (requires { value.text(); }) {
    return std::string(value.text());
  } else {
    return std::string(value);
  }
}

// The one way to fail: raise(Error::FileOpen, path).
template <typename... Inserts>
[[noreturn, gnu::cold, gnu::noinline]] void raise(ErrorAt error, const Inserts&... inserts) {
  KOVException(error.code, {insertText(inserts)...}, error.location).logAndThrow();
}

// Inside a handler: the exception being handled, of whatever type, as a KOVException.
KOVException currentError();

// The reason table. Every code has one reason id, and that id leads back to the code.
struct reasexc {
  // Error::UnknownReason for an id that is not in the table.
  static Error getExcID(std::string_view reasonId);
  static std::string getReasonCode(Error code);
};

}  // namespace orn
