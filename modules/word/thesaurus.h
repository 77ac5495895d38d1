// A thesaurus: a UTF-8 text file, each line of which lists synonyms between commas.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "modules/word/word_forms.h"
#include "platform/services/values.h"

namespace orn {

class Thesaurus {
 public:
  // Two texts count as the same entry when their words are equal in `form`. Raises 116 unless
  // `name` is a bare file name, and 1000 when the directory has no such file.
  Thesaurus(const KOVLocation& directory, std::string_view name, IndexedForm form);

  // The entries that share a line with `text`, then those that share one with them, and so on,
  // `depth` times. Each comes once, as written in the file, and `text` itself is not among them.
  std::vector<std::string> expand(std::string_view text, std::uint16_t depth) const;

 private:
  struct Entry {
    std::string text;
    std::u16string key;
  };

  void addLine(std::string_view line);
  std::u16string keyOf(std::string_view text) const;

  IndexedForm form_;
  std::vector<std::vector<Entry>> lines_;
  std::unordered_map<std::u16string, std::vector<std::size_t>> linesWith_;
};

}  // namespace orn
