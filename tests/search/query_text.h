// A parsed query written out as text, so that a test can compare all of it at once.
#pragma once

#include <string>

#include "code/headers/search/query.h"

namespace orn::test {

// "[cat] AND ( NOT[~dog] )". A term shows in <> whatever is not as a plain term in CCSID 100 and
// language 6011 has it, and section names follow an '@'.
std::string textOf(const KOVQueryTokens& tokens);

// "DOCS:Q(a,b) MAIL:P(c)"
std::string textOf(const KOVSearchScope& scope);

// The error that `action` raises, as "439 CSENS,KOV_VRD", or else what it returns.
template <typename Action>
std::string outcomeOf(Action action) {
  try {
    return action();
  } catch (const KOVException& error) {
    std::string text = std::to_string(error.getServerRC());
    char separator = ' ';
    for (const std::string& insert : error.inserts())
      text += std::exchange(separator, ',') + insert;
    return text;
  }
}

}  // namespace orn::test
