// The values that the query's tokens carry from the lexer to the parser's actions.
#pragma once

#include <cstdint>
#include <list>
#include <utility>

#include "platform/services/strings.h"

namespace orn {

// The token says which member counts. The pointers lead into a PendingValues.
union KOVSTYPE {
  std::uint16_t number;
  double real;
  std::uint8_t byte;
  KOVString* text;
  KOVVarChar* bytes;
};

// Owns the values that the lexer has read and no action has taken yet, which are never more than a
// few. The parser's stack only points at them, so a parse may end anywhere without a leak.
template <typename Value>
class PendingValues {
 public:
  Value* keep(std::string_view content) { return &values_.emplace_back(content); }

  Value take(Value* pending) {
    Value value = std::move(*pending);
    values_.remove_if([pending](const Value& held) { return &held == pending; });
    return value;
  }

 private:
  std::list<Value> values_;
};

}  // namespace orn
