// The one table that the benchmark prints.
#include "bench/table.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iomanip>
#include <sstream>

namespace orn::bench {
namespace {

// Turns the collected rows into one Markdown table. Each row first becomes a line of text cells,
// where orn's figure is also divided by each other engine's. Then the lines are padded together,
// since a column is as wide as its longest cell. The enumerators give the column order, which the
// header in `print` must follow.
enum Column {
  Label,
  OrnFigure,
  Fts5Figure,
  XapianFigure,
  LuceneFigure,
  ToFts5,
  ToXapian,
  ToLucene,
  Goal,
  Met,
  kColumns
};
using Line = std::array<std::string, kColumns>;

// About three significant digits.
std::string text(double figure) {
  // So 123.4 gives 123, 12.34 gives 12.3 and 0.05 gives 0.050.
  const int decimals = figure >= 100 ? 0 : figure >= 10 ? 1 : figure >= 0.1 ? 2 : 3;
  return (std::ostringstream() << std::fixed << std::setprecision(decimals) << figure).str();
}

std::string text(const Target& target) {
  // Indexed by `Relation`, so both orders must agree.
  constexpr const char* kRelations[] = {"at most", "below", "at least"};
  std::ostringstream out;
  out << text(target.reached) << ' ' << target.unit << " (" << kRelations[target.relation] << ' '
      << target.bound << ')';
  return out.str();
}

Line lineFor(const Row& row) {
  Line line{row.label};
  // At most four figures fit before the ratio columns begin. A heading has none and leaves these
  // cells empty.
  for (std::size_t engine = 0; engine < row.figures.size(); ++engine) {
    line[OrnFigure + engine] = text(row.figures[engine]);
    if (engine > 0) line[ToFts5 + engine - 1] = text(row.figures[0] / row.figures[engine]);
  }
  for (const Target& target : row.targets) {
    line[Goal] += (line[Goal].empty() ? "" : ", ") + text(target);
  }
  // Without this check a row with no targets would say "yes", as `all_of` holds for an empty
  // range.
  if (!row.targets.empty()) {
    line[Met] = std::ranges::all_of(row.targets, &Target::isMet) ? "yes" : "NO";
  }
  return line;
}

void printAligned(std::vector<Line> lines) {
  Line rule;
  for (int column = 0; column < kColumns; ++column) {
    const bool holdsFigures = column > Label && column < Goal;
    std::size_t width = 0;
    for (const Line& line : lines) width = std::max(width, line[column].size());
    for (Line& line : lines) {
      std::string& cell = line[column];
      cell.insert(holdsFigures ? 0 : cell.size(), width - cell.size(), ' ');
    }
    // A closing colon tells Markdown to align the column right.
    rule[column] = std::string(width - 1, '-') + (holdsFigures ? ':' : '-');
  }
  // Markdown wants the rule directly below the header, which is the first line.
  lines.insert(lines.begin() + 1, rule);
  for (const Line& line : lines) {
    for (const std::string& cell : line) std::printf("| %s ", cell.c_str());
    std::puts("|");
  }
}

}  // namespace

// Compares the unrounded figure: 0.996 is below 1 although the table shows 1.00.
bool Target::isMet() const {
  if (relation == AtLeast) return reached >= bound;
  return relation == AtMost ? reached <= bound : reached < bound;
}

void Table::print() const {
  std::vector<Line> lines = {
      {"", "orn", "FTS5", "Xapian", "Lucene", "/FTS5", "/Xapian", "/Lucene", "target", "met"}};
  std::size_t targets = 0;
  std::size_t met = 0;
  for (const Row& row : rows_) {
    lines.push_back(lineFor(row));
    targets += row.targets.size();
    met += std::ranges::count_if(row.targets, &Target::isMet);
  }
  printAligned(std::move(lines));
  std::printf("\n%zu of %zu targets are met.\n", met, targets);
}

}  // namespace orn::bench
