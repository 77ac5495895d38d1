// The data-base access record: one index as the engine sees it during an access or a run.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "code/eheaders/data_sets.h"
#include "code/eheaders/time_stamp.h"

namespace orn {

class DataSet;

using PaddedIndexName = std::array<char, 8>;  // filled up with blanks

inline constexpr char kNoGenerationChar = '0';
inline constexpr std::int16_t kVariableIdLength = -1;

enum class AccessState : char {
  Query = 'Q',
  Administration = 'A',  // indexing and reorganisation, which get fewer read buffers
};

struct KOVDBAR {
  KOVDBAR();
  ~KOVDBAR();  // drops the data sets still open; only `dsaclose` completes what they wrote

  std::string_view eyeCatcher = "KOVDBAR ";
  std::array<char, 2> requestTag{};
  PaddedIndexName indexName{};  // every control record must carry it
  std::uint16_t sessionNumber = 0;
  std::uint16_t sectionCount = 0;  // the build routines keep their two-character level here
  std::uint32_t documentCount = 0;
  AccessState state = AccessState::Query;

  char primaryGeneration = kNoGenerationChar;  // 'A' or 'B'; none counts as 'A'
  IndexStamp primaryStamp{};
  std::uint32_t highestPrimaryDocument = 0;

  char updateGeneration = kNoGenerationChar;  // '1' or '2'
  IndexStamp updateStamp{};
  std::uint32_t highestUpdateDocument = 0;

  bool checksStamps = true;  // off in a run, which reads records of one stamp and writes another
  bool hasCanAndFix = true;
  bool hasCox = true;
  std::array<char, 6> options = {'4', 'N', 'Y', 'Y', 'Y', 'N'};
  std::array<char, 8> optionName = {'N', 'O', 'N', 'E', ' ', ' ', ' ', ' '};
  // The number given to ACCS: the length of every document id plus 2, or `kVariableIdLength`.
  std::int16_t fixedIdLength = kVariableIdLength;

  std::array<std::unique_ptr<DataSet>, kDataSetCount> slots;  // null while closed
};

}  // namespace orn
