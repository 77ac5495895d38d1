// Reading a query by recursive descent.
#include "programs/client/query/query_syntax.h"

#include <algorithm>
#include <cctype>

namespace orn {
namespace {

using Kind = QueryNode::Kind;

constexpr std::string_view kBlanks = " \t\r\n";
// The colon is missing here on purpose of takeSections(), which finds it inside word(). A bracket
// or quote ends a word without a blank, so `cat"red fox"` is two operands.
constexpr std::string_view kWordEnds = " \t\r\n()\"";
// A pair of brackets makes up to two subqueries, of which the server takes 139 inside each other.
constexpr int kDeepestBrackets = 64;

// Carries NOT down to the terms: `NOT (a OR b)` becomes NOT a AND NOT b. As And and Or swap on
// every level, no operand gets the kind of its parent.
void negate(QueryNode& node) {
  if (node.kind == Kind::Term) {
    node.negated = !node.negated;
    return;
  }
  node.kind = node.kind == Kind::And ? Kind::Or : Kind::And;
  for (QueryNode& operand : node.operands) negate(operand);
}

// Sections nearer to the term win: in `title:(cat body:dog)` cat gets title and dog keeps body.
void confine(QueryNode& node, const std::vector<std::string>& sections) {
  if (node.kind == Kind::Term && node.sections.empty()) node.sections = sections;
  for (QueryNode& operand : node.operands) confine(operand, sections);
}

// A single operand stays as it is, so no node has just one. Operands of the same kind are
// dissolved into the new node: `a NOT (b OR c)` becomes one And of three terms. One level is
// enough, because those operands were joined in the same way.
QueryNode join(Kind kind, std::vector<QueryNode> operands) {
  if (operands.size() == 1) return std::move(operands.front());
  QueryNode node{kind, operands.front().place};
  for (QueryNode& operand : operands) {
    if (operand.kind == kind) {
      std::ranges::move(operand.operands, std::back_inserter(node.operands));
    } else {
      node.operands.push_back(std::move(operand));
    }
  }
  return node;
}

// The parameter is unsigned because std::isalpha is undefined for negative values, which a plain
// char can have.
bool startsName(unsigned char byte) { return std::isalpha(byte) || byte == '_' || byte >= 0x80; }

bool continuesNames(unsigned char byte) {
  return startsName(byte) || std::isdigit(byte) || byte == '-' || byte == ',';
}

class Parser {
 public:
  // Skips leading blanks. From here on place_ is always at a byte that is not blank, or at the
  // end.
  explicit Parser(std::string_view query) : query_(query) { advance(0); }

  QueryNode parse() {
    QueryNode node = anyOf();
    // anyOf() stops only at the end or at a closing bracket, so whatever is left here is a bracket
    // too many.
    if (!rest().empty()) throw QueryError(place_, "this bracket closes nothing");
    return node;
  }

 private:
  QueryNode anyOf() {
    std::vector<QueryNode> operands;
    do {
      operands.push_back(allOf());
    } while (takeWord("OR"));
    return join(Kind::Or, std::move(operands));
  }

  QueryNode allOf() {
    std::vector<QueryNode> operands;
    do {
      operands.push_back(operand());
    } while (takeWord("AND") || !(rest().empty() || rest().starts_with(')') || word() == "OR"));
    return join(Kind::And, std::move(operands));
  }

  QueryNode operand() {
    bool negated = false;
    while (takeWord("NOT")) negated = !negated;
    const std::vector<std::string> sections = takeSections();
    QueryNode node = rest().starts_with('(') ? bracketed() : term();
    confine(node, sections);
    if (negated) negate(node);
    return node;
  }

  QueryNode bracketed() {
    const std::size_t opening = place_;
    // The limit bounds the recursion as well; the 65th open bracket is refused at its own place.
    if (++depth_ > kDeepestBrackets) throw QueryError(opening, "the brackets nest too deeply");
    advance(1);
    QueryNode node = anyOf();
    if (rest().empty()) throw QueryError(opening, "this bracket is never closed");
    advance(1);
    --depth_;
    return node;
  }

  QueryNode term() {
    if (rest().starts_with('"')) return phrase();
    const std::string_view text = word();
    // An operator where an operand is due ends up here, as does the end of the query after `cat
    // AND`. Quoted, these words can be searched for.
    if (text.empty() || text == "AND" || text == "OR" || text == "NOT") {
      throw QueryError(place_, "a word or a phrase is missing");
    }
    if (text.size() > 1 && text.starts_with('-')) {
      throw QueryError(place_, "write NOT to leave a word out, or quotes to search for this one");
    }
    QueryNode node{.place = place_, .text = std::string(text)};
    advance(text.size());
    return node;
  }

  QueryNode phrase() {
    const std::size_t closing = rest().find('"', 1);
    if (closing == std::string_view::npos) throw QueryError(place_, "this quote is never closed");
    if (closing == 1) throw QueryError(place_, "this phrase is empty");
    // For `"red fox"` closing is 8: the text is the 7 bytes from 1 on, and 9 bytes are passed.
    // There is no escape, so a phrase cannot contain a quote.
    const std::string text(rest().substr(1, closing - 1));
    QueryNode node{.place = place_, .text = text, .quoted = true};
    advance(closing + 1);
    return node;
  }

  // The colons of 12:30, std::map, file:/etc and "note: this" belong to their words.
  std::vector<std::string> takeSections() {
    const std::size_t colon = word().find(':');
    if (colon == std::string_view::npos) return {};
    const std::string_view names = rest().substr(0, colon);
    // The byte right after the colon must begin a term, quote or bracket. In `title:cat` the colon
    // is at 5, so 6 bytes are passed and cat is left to be read.
    const bool termFollows = rest().find_first_not_of(" \t\r\n:/)", colon + 1) == colon + 1;
    if (!termFollows || !startsName(rest()[0]) || !std::ranges::all_of(names, continuesNames)) {
      return {};
    }
    advance(colon + 1);
    return splitAtCommas(names);
  }

  std::string_view rest() const { return query_.substr(place_); }
  std::string_view word() const { return rest().substr(0, rest().find_first_of(kWordEnds)); }

  // Compares the whole word, and case counts: `ORANGE` and `or` are ordinary words, while the OR
  // of `OR(` is taken.
  bool takeWord(std::string_view expected) {
    if (word() != expected) return false;
    advance(expected.size());
    return true;
  }

  // Also passes the blanks that follow.
  void advance(std::size_t bytes) {
    // At the end of the query find_first_not_of gives npos, which is cut to the size so that
    // substr() in rest() does not throw.
    place_ = std::min(query_.find_first_not_of(kBlanks, place_ + bytes), query_.size());
  }

  std::string_view query_;
  std::size_t place_ = 0;
  int depth_ = 0;
};

}  // namespace

QueryNode parseQuery(std::string_view query) { return Parser(query).parse(); }

std::vector<std::string> splitAtCommas(std::string_view list) {
  // Starting with one part makes the result one longer than the number of commas: "a,,b" gives
  // three parts, the middle one empty, and an empty list gives one empty part.
  std::vector<std::string> parts(1);
  for (const char byte : list) {
    if (byte == ',') {
      parts.emplace_back();
    } else {
      parts.back() += byte;
    }
  }
  return parts;
}

}  // namespace orn
