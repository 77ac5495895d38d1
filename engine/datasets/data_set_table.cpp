// The table of the 32 physical data sets and their files.
#include "engine/datasets/data_set_table.h"

#include <algorithm>

namespace orn {
namespace {

// Builds the table of data sets at compile time, pairing each kind with each generation, and finds
// rows in it by name. The file names are put together from the kind, a suffix for the generation
// and an extension.
constexpr std::string_view kGenerations = "AB12";
// Runs parallel to kGenerations: A is p1, B is p2, 1 is u1 and 2 is u2. Change both together.
constexpr std::array<std::string_view, 4> kSuffixes = {"p1", "p2", "u1", "u2"};

constexpr DataSetRow::FileName fileName(std::string_view kind, std::string_view suffix,
                                        std::string_view extension) {
  // Works for the capital letters A to Z only.
  const auto lower = [](char letter) { return static_cast<char>(letter - 'A' + 'a'); };
  DataSetRow::FileName name = {'o', 'r', 'n', lower(kind[0]), lower(kind[1]), lower(kind[2])};
  // The unused rest of the array is zero, so the first zero marks the end of the letters. DOX with
  // p1 and .dat gives orndoxp1.dat.
  const auto afterSuffix = std::ranges::copy(suffix, std::ranges::find(name, '\0')).out;
  std::ranges::copy(extension, afterSuffix);
  return name;
}

// By kind, and within a kind by generation.
constexpr auto DataSetTable = [] {
  std::array<DataSetRow, kDataSetCount> rows;
  for (std::size_t index = 0; index < rows.size(); ++index) {
    // The remainder picks the generation and the quotient the kind: index 5 is generation B of the
    // kind with value 1.
    const std::size_t generation = index % kGenerations.size();
    DataSetRow& row = rows[index];
    row.kind = static_cast<DataSetKind>(index / kGenerations.size());
    const KindTraits& kind = traitsOf(row.kind);
    row.name = DataSetName(kGenerations[generation], kind.name);
    row.dataFile = fileName(kind.name, kSuffixes[generation], ".dat");
    if (kind.hasKeyFile) row.keyFile = fileName(kind.name, kSuffixes[generation], ".idx");
  }
  return rows;
}();

}  // namespace

const DataSetRow* findDataSetRow(DataSetName name) {
  const auto row = std::ranges::find(DataSetTable, name, &DataSetRow::name);
  return row == DataSetTable.end() ? nullptr : &*row;
}

DataSetFiles dataSetFiles(DataSetName name) {
  const DataSetRow* row = findDataSetRow(name);
  // An unknown name gives an empty result instead of a failure.
  if (row == nullptr) return {};
  return {row->dataFile.data(), row->keyFile.data()};
}

}  // namespace orn
