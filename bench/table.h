// The one table that the benchmark prints.
#pragma once

#include <string>
#include <vector>

namespace orn::bench {

// An upper or lower bound for a figure, which is nearly always a ratio.
struct Target {
  enum Relation { AtMost, Below, AtLeast };

  std::string unit;  // such as "x FTS5"
  double reached;
  Relation relation;
  double bound;

  bool isMet() const;
};

struct Row {
  std::string label;
  std::vector<double> figures;  // orn's, then those of FTS5, Xapian and Lucene if they took part
  std::vector<Target> targets;
};

class Table {
 public:
  void addHeading(const std::string& text) { rows_.push_back({"**" + text + "**"}); }
  void add(Row row) { rows_.push_back(std::move(row)); }
  // As Markdown, to standard output.
  void print() const;

 private:
  std::vector<Row> rows_;
};

}  // namespace orn::bench
