// Turns documents into lists: from "what stands at each position" to "where each key occurs".
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "modules/common/store/memory_lists.h"
#include "modules/common/store/run_file.h"
#include "modules/common/store/spelling_table.h"

namespace orn {

// Whenever its memory is full, be that in the middle of a document, the lists go to a work file as
// a run and it starts afresh.
class Inverter {
 public:
  // With the tables of spellings and keys at their fullest, that makes about 180 MB.
  static constexpr std::size_t kBytesPerRun = 64 << 20;

  explicit Inverter(SystemCtlBlk& ctl, std::size_t bytesPerRun = kBytesPerRun);

  // Documents come in ascending order of their numbers.
  void startDocument(std::uint32_t number) { document_ = number; }

  // Makes adding the spelling quicker, if some other work comes in between.
  void expect(const Spelling& spelling) const { spellings_.expect(spelling); }

  // Adds an occurrence in the current document; those of one key come in ascending order.
  // `makeKey()` is called only for the first of a run with this spelling. The caller's
  // contexts start at 1.
  template <typename MakeKey>
  void add(const Spelling& spelling, Position position, MakeKey makeKey) {
    bool isFull = false;
    const std::uint32_t list = spellings_.number(spelling, [&] {
      isFull = spellings_.isFull();
      return lists_->listOf(makeKey());
    });
    lists_->add(list, document_, position);
    if (isFull || lists_->isFull()) [[unlikely]] {
      writeRun();
    }
  }

  // Adds a key that occurs nowhere. Only `makeKey()` may call it, and only once.
  void addEmptyList(std::u16string_view key) { lists_->listOf(key); }

  // Adds the length by which the current document is ranked.
  void endDocument(std::uint32_t length);

  // Ends the collecting. The sources, oldest first, must not outlive the inverter.
  ListSources finish();

 private:
  void writeRun();

  std::size_t bytesPerRun_;
  SpellingTable spellings_;  // from a spelling to the list of its key
  std::unique_ptr<MemoryLists> lists_;
  RunFile runs_;
  std::uint32_t document_ = 0;
};

}  // namespace orn
