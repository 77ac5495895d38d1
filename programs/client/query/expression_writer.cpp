// The criteria and the free text of a search as items.
#include "programs/client/query/expression_writer.h"

#include <algorithm>
#include <cctype>
#include <span>

namespace orn {
namespace {

using Kind = QueryNode::Kind;

constexpr char kSingleMask = '?';
constexpr char kMultipleMask = '*';
// These have to be the same two characters as above: hasMasks() searches for them, and
// putMaskedTerm() announces them to the server.
constexpr char kMasks[] = "?*";
constexpr std::uint8_t kExactKind = 3;

// Bytes from 0x80 on are let through without decoding, so a word in any script passes. Masks count
// as well, so `*` alone is accepted while `--` is not.
bool canBeInWord(unsigned char byte) {
  return std::isalnum(byte) || byte >= 0x80 || byte == kSingleMask || byte == kMultipleMask;
}

// The terms of which a node wants any one.
std::span<const QueryNode> alternativesOf(const QueryNode& node) {
  // A node of another kind becomes a span of one. That may be an And, which checkNear() then
  // refuses. The span points into the node and copies nothing.
  return node.kind == Kind::Or ? std::span(node.operands) : std::span(&node, 1);
}

// Walks the query tree and appends items to the buffer as it goes, so the order of the calls is
// the order on the wire. If it throws, the buffer is left half written and must not be sent.
class ExpressionWriter {
 public:
  ExpressionWriter(KOVBuffer& out, const Search& search)
      : out_(out), search_(search), matching_(search.matching) {}

  void write() {
    if (search_.criteria) putChain(*search_.criteria);
    if (!search_.freeText.empty()) putFreeText();
  }

 private:
  // The server joins from left to right, so a chain has one kind of operator only.
  void putChain(const QueryNode& node) {
    if (node.kind == Kind::Term) return putCriterion(node);
    // Nearness replaces the And operator: the operands go into one proximity group instead of a
    // chain.
    if (node.kind == Kind::And && matching_.proximity) return putNearEachOther(node.operands);
    for (const QueryNode& operand : node.operands) {
      if (&operand != &node.operands.front()) {
        out_.putFlag(node.kind == Kind::And ? Item::And : Item::Or);
      }
      putItem(operand);
    }
  }

  // Calls putChain() in turn for nested operators. `cat (dog OR fox)` becomes cat, And, and a
  // subquery of dog, Or, fox; without the group, the server would join cat and dog first.
  void putItem(const QueryNode& node) {
    if (node.kind == Kind::Term) return putCriterion(node);
    out_.startGroup(Item::Subquery);
    putChain(node);
    out_.endGroup(Item::Subquery);
  }

  // On the wire, the negation of a term with sections means that it is sought outside them.
  void putCriterion(const QueryNode& term) {
    // For a negated term sectionsOf() gives only sections written in the query, so `NOT title:dog`
    // is refused but `NOT dog` with --section is not.
    if (term.negated && !sectionsOf(term).empty()) {
      throw QueryError(term.place, "NOT cannot be limited to sections; see --outside");
    }
    putSections(sectionsOf(term));
    // The two cases cannot meet, as a negated term is not sought outside. With title as the
    // section to avoid, `cat` becomes the section title, Not, and cat.
    if (term.negated || isSoughtOutside(term)) out_.putFlag(Item::Not);
    putArgument({&term, 1});
  }

  // With nearness by sentence, `cat dog NOT fox` gives a group of cat and dog, then And, Not, fox.
  // A single wanted operand has nothing to be near to and is written as usual.
  void putNearEachOther(const std::vector<QueryNode>& operands) {
    std::vector<const QueryNode*> wanted;
    std::vector<const QueryNode*> unwanted;
    for (const QueryNode& operand : operands) {
      (operand.negated ? unwanted : wanted).push_back(&operand);
    }
    if (wanted.size() > 1) putProximity(wanted);
    if (wanted.size() == 1) putItem(*wanted.front());
    for (const QueryNode* term : unwanted) {
      // The And is left out only where nothing precedes it, as for the first term of `NOT a NOT
      // b`.
      if (!wanted.empty() || term != unwanted.front()) out_.putFlag(Item::And);
      putCriterion(*term);
    }
  }

  void putProximity(const std::vector<const QueryNode*>& operands) {
    // The sections stand once in front of the group and hold for everything in it. The very first
    // term sets them, and checkNear() holds the others to the same list.
    const auto& sections = sectionsOf(alternativesOf(*operands.front()).front());
    putSections(sections);
    out_.startGroup(*matching_.proximity);
    for (const QueryNode* operand : operands) {
      for (const QueryNode& term : alternativesOf(*operand)) checkNear(term, sections);
      putArgument(alternativesOf(*operand));
    }
    out_.endGroup(*matching_.proximity);
  }

  void checkNear(const QueryNode& term, const std::vector<std::string>& sections) const {
    if (term.kind != Kind::Term || term.negated) {
      throw QueryError(term.place, "only words, phrases and (a OR b) can be near each other");
    }
    // The lists must agree in order too. Terms sought outside have equal lists but are still
    // refused, because the group is written without the Not they need.
    if (sectionsOf(term) != sections || isSoughtOutside(term)) {
      throw QueryError(term.place, "terms near each other must be in the same sections");
    }
  }

  // Terms that share one argument are alternatives: near each other, `(cat OR dog)` is a single
  // argument with two terms.
  void putArgument(std::span<const QueryNode> terms) {
    out_.startGroup(Item::Argument);
    for (const QueryNode& term : terms) {
      const std::string_view text = term.text;
      if (!isNgramIndex(search_.indexType) && std::ranges::none_of(text, canBeInWord)) {
        throw QueryError(term.place, "there is no letter or digit in this term");
      }
      hasMasks(term) ? putMaskedTerm(text) : putTerm(text);
    }
    out_.endGroup(Item::Argument);
  }

  void putTerm(std::string_view text) {
    if (matching_.inflect) out_.putFlag(Item::Inflect);
    if (matching_.soundex) out_.putFlag(Item::SoundexTerm);
    if (!matching_.thesaurus.empty()) out_.putFlag(Item::ThesaurusTerm);
    putQualifierAndText(text);
  }

  // Soundex and thesaurus flags are not sent for a term with masks, even when those options are
  // on.
  void putMaskedTerm(std::string_view text) {
    if (matching_.inflect) out_.putFlag(Item::Inflect);
    out_.putByte(Item::SingleMask, kSingleMask);
    out_.putByte(Item::MultipleMask, kMultipleMask);
    putQualifierAndText(text);
  }

  void putQualifierAndText(std::string_view text) {
    if (matching_.exact) out_.putByte(Item::MatchKind, kExactKind);
    if (matching_.matchCase) out_.putFlag(Item::Csens);
    out_.putChars(Item::TermText, text);
  }

  // The text goes out as typed, with no search for masks and no check for letters.
  void putFreeText() {
    putSections(matching_.sections);
    out_.startGroup(Item::FreeText);
    if (matching_.inflect) out_.putFlag(Item::Inflect);
    if (!matching_.thesaurus.empty()) out_.putFlag(Item::ThesaurusTerm);
    out_.putChars(Item::FreeTextText, search_.freeText);
    out_.endGroup(Item::FreeText);
  }

  void putSections(const std::vector<std::string>& sections) {
    if (sections.empty()) return;
    // Section names are sent together with their model, so without one the search stops here,
    // before anything is sent.
    if (search_.model.empty()) raise(Error::SectionsWithoutModel);
    out_.putChars(Item::DocumentModel, search_.model);
    out_.startGroup(Item::Sections);
    for (const std::string& section : sections) out_.putChars(Item::Section, section);
    out_.endGroup(Item::Sections);
  }

  // A term with NOT names no section, so --section and --outside leave it alone, as `title:cat NOT
  // dog` leaves dog.
  const std::vector<std::string>& sectionsOf(const QueryNode& term) const {
    // Both branches are members that outlive the call, so a reference can be returned;
    // putProximity() holds on to it. Sections named in the query replace those of the options.
    return term.sections.empty() && !term.negated ? matching_.sections : term.sections;
  }

  bool isSoughtOutside(const QueryNode& term) const {
    return matching_.outsideSections && term.sections.empty() && !term.negated;
  }

  // An n-gram index has no masks, and can find these two characters like any other.
  bool hasMasks(const QueryNode& term) const {
    // In other indexes quotes do not protect masks: the `?` of "what?" still stands for a
    // character there.
    if (term.quoted && isNgramIndex(search_.indexType)) return false;
    return term.text.find_first_of(kMasks) != std::string::npos;
  }

  KOVBuffer& out_;
  const Search& search_;
  const Matching& matching_;
};

}  // namespace

void putExpression(KOVBuffer& out, const Search& search) { ExpressionWriter(out, search).write(); }

}  // namespace orn
