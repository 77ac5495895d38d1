// Turns documents into lists: from "what stands at each position" to "where each key occurs".
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "modules/common/store/list_source.h"
#include "modules/common/store/positions.h"
#include "modules/common/store/run_file.h"
#include "modules/common/store/vocabulary.h"

namespace orn {

// Occurrences are only noted as they come, and sorted by key when memory is full, be that in the
// middle of a document. Each such run goes to a work file, except the last.
class Inverter {
 public:
  // An occurrence takes 16 bytes while its run is sorted.
  static constexpr std::size_t kOccurrencesPerRun = 4 << 20;

  explicit Inverter(SystemCtlBlk& ctl, std::size_t occurrencesPerRun = kOccurrencesPerRun);

  // Documents come in ascending order of their numbers.
  void startDocument(std::uint32_t number) { documents_.push_back({number, noted_.size()}); }

  // Notes an occurrence in the current document; those of one key come in ascending order.
  // `makeKey()` is called only when the pair of spelling and context is new, or was forgotten with
  // a full vocabulary. The context is the caller's, from 1.
  template <typename MakeKey>
  void add(std::string_view spelling, std::uint32_t context, Position position, MakeKey makeKey) {
    noted_.push_back({vocabulary_.number(spelling, context, makeKey), position});
    if (noted_.size() == occurrencesPerRun_ || vocabulary_.isFull()) [[unlikely]] {
      writeRun();
    }
  }

  // Notes the length by which the current document is ranked.
  void endDocument(std::uint32_t length);

  // Ends the collecting. The sources, oldest first, must not outlive the inverter.
  ListSources finish();

 private:
  struct Noted {
    std::uint32_t spelling;
    Position position;
  };
  struct DocumentStart {
    std::uint32_t number;
    std::size_t firstNoted;
  };
  class SortedRun;

  void writeRun();

  std::size_t occurrencesPerRun_;
  Vocabulary vocabulary_;
  std::vector<Noted> noted_;
  std::vector<DocumentStart> documents_;
  RunFile runs_;
};

}  // namespace orn
