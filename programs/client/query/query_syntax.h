// Queries as people write them.
//
//   query     all ("OR" all)*
//   all       operand ("AND"? operand)*
//   operand   "NOT"* sections? (word | "a phrase" | "(" query ")")
//   sections  names between commas, and a colon
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orn {

// A query that cannot be read, or cannot be put to the server.
class QueryError : public std::runtime_error {
 public:
  QueryError(std::size_t place, const std::string& what) : runtime_error(what), place_(place) {}

  std::size_t place() const { return place_; }  // in bytes from the start of the query

 private:
  std::size_t place_;
};

// Only a term can be negated or have sections, as on the wire: a NOT or a section in front of
// brackets has been carried down. No operand is of the kind of its parent.
struct QueryNode {
  enum class Kind { Term, And, Or };

  Kind kind = Kind::Term;
  std::size_t place = 0;
  std::vector<QueryNode> operands;  // at least two, or none for a term

  std::string text;
  bool quoted = false;
  bool negated = false;
  std::vector<std::string> sections;
};

QueryNode parseQuery(std::string_view query);

// The parts of "a,b,c".
std::vector<std::string> splitAtCommas(std::string_view list);

}  // namespace orn
