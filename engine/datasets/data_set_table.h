// The eight kinds of data set and the table of the 32 physical ones.
#pragma once

#include <optional>

#include "code/eheaders/data_sets.h"

namespace orn {

enum class DataSetKind : std::uint32_t { Dic, Dil, Dix, Dex, Dox, Cox, Fix, Can };

struct KindTraits {
  std::string_view name;
  bool hasKeyFile;
  std::uint32_t recordLength;
  std::uint32_t keyLength;  // without a key file, that of the record number
  std::size_t slot;         // among the eight slots of a generation in the access record
};

inline constexpr std::array<KindTraits, 8> kKinds = {{
    {"DIC", true, 16384, 18, 2},
    {"DIL", true, 16384, 18, 7},
    {"DIX", true, 61440, 8, 1},
    {"DEX", true, 61440, 130, 0},
    {"DOX", false, 2048, 4, 5},
    {"COX", false, 16384, 4, 6},
    {"FIX", false, 16384, 4, 4},
    {"CAN", false, 16384, 4, 3},
}};

constexpr const KindTraits& traitsOf(DataSetKind kind) {
  return kKinds[static_cast<std::size_t>(kind)];
}

constexpr std::optional<DataSetKind> kindOf(DataSetName name) {
  for (std::size_t kind = 0; kind < kKinds.size(); ++kind) {
    if (kKinds[kind].name == name.kind()) return static_cast<DataSetKind>(kind);
  }
  return std::nullopt;
}

constexpr bool isDictionary(DataSetKind kind) {
  return kind == DataSetKind::Dic || kind == DataSetKind::Dil;
}
constexpr bool isPrimary(char generation) { return generation == 'A' || generation == 'B'; }
constexpr bool isUpdate(char generation) { return generation == '1' || generation == '2'; }
constexpr bool isPhysical(char generation) { return isPrimary(generation) || isUpdate(generation); }

// The access record's slots hold the generations in the order A, 1, 2, B.
constexpr std::size_t slotGroupOf(char generation) {
  if (isUpdate(generation)) return generation - '0';
  return generation == 'A' ? 0 : 3;
}
constexpr std::size_t slotOf(char generation, DataSetKind kind) {
  return slotGroupOf(generation) * kKinds.size() + traitsOf(kind).slot;
}

struct DataSetRow {
  using FileName = std::array<char, 13>;

  DataSetName name = "    ";
  FileName dataFile{};
  FileName keyFile{};  // empty when there is none
  DataSetKind kind{};
};

// Null for a name that is not one of the 32.
const DataSetRow* findDataSetRow(DataSetName name);

}  // namespace orn
