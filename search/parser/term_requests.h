// What the items in front of a term have asked for. They hold for that one term.
#pragma once

#include <cstdint>
#include <optional>

#include "code/headers/search/search_term.h"

namespace orn {

class TermRequests {
 public:
  TermRequests& kind(MatchKind kind) { return set(kind_, kind); }
  TermRequests& kind(std::uint8_t code) { return kind(static_cast<MatchKind>(code)); }
  TermRequests& inflect() { return kind(MatchKind::Inflect); }
  TermRequests& subt() { return set(subt_, true); }
  TermRequests& separator() { return set(separator_, true); }
  TermRequests& tFlag() { return set(tFlag_, true); }
  TermRequests& level(std::uint8_t level) { return set(level_, level); }
  TermRequests& restricted() { return set(restricted_, true); }
  TermRequests& csens() { return set(csens_, true); }
  TermRequests& estem() { return set(estem_, true); }
  TermRequests& singleMask(char mask) { return set(singleMask_, mask); }
  TermRequests& multipleMask(char mask) { return set(multipleMask_, mask); }

  // Fills a new qualifier with all but SUBT and the masks, which only a plain term takes.
  void applyTo(KOVSearchTermQualifier& qualifier) const;

  bool hasSubt() const { return subt_; }
  std::optional<char> singleMask() const { return singleMask_; }
  std::optional<char> multipleMask() const { return multipleMask_; }

 private:
  template <typename Member, typename Value>
  TermRequests& set(Member& member, Value value) {
    member = value;
    return *this;
  }

  MatchKind kind_ = MatchKind::Default;
  bool subt_ = false;
  bool separator_ = false;
  bool tFlag_ = false;
  std::uint8_t level_ = KOVSearchTermQualifier::kNoLevel;
  bool restricted_ = false;
  bool csens_ = false;
  bool estem_ = false;
  std::optional<char> singleMask_;
  std::optional<char> multipleMask_;
};

}  // namespace orn
