// Writing and reading DIL. Its words are stems, and their inflection items the words of DIC.
#include "modules/word/inflections.h"

#include <algorithm>
#include <array>

#include "code/eheaders/record_sort.h"
#include "modules/common/search/index_reader.h"
#include "modules/common/text/unicode.h"
#include "modules/word/word_forms.h"

namespace orn {
namespace {

// Builds a dictionary from stems to words and reads it back. Writing walks DIC, puts a record for
// each distinct word into a sort ordered by stem, then writes each stem once with its words below
// it. Lookup searches the DIL of each generation and merges the words into one set. Both
// directions use the two-byte form, so a change to it must be made on both sides.
constexpr DictSecondaryItem kUnusedItem{.key = 1};  // a word must have one

// A sort record: the size of the stem in one byte, then the stem and the word in two-byte form.
ByteView stemIn(ByteView record) { return slice(record, 1, record.front()); }
// For the stem "run" and the word "running" the first byte is 6, the stem fills bytes 1 to 6, and
// the word starts at offset 7.
ByteView wordIn(ByteView record) { return record.subspan(1 + record.front()); }

void checkSort(bool succeeded) {
  if (!succeeded) raise(Error::FileWrite, "sort of the stems");
}

RecordSortPtr sortWordsByStem(SystemCtlBlk& ctl, char generation) {
  // Only the stems are compared, so the order of words within one stem is not laid down here.
  RecordSortPtr sort = g_sort_init_idxnumber(
      2 * kMaxWordLength,
      [](ByteView a, ByteView b) { return compare2Words(stemIn(a), stemIn(b)); }, ctl.indexNumber);
  checkSort(sort != nullptr);
  openDataSet(ctl, {generation, "DIC"}, DataSetMode::Read);
  KeyReader dictionary(ctl, generation);
  std::u16string previous;
  Bytes record;
  for (bool found = dictionary.findFirstFrom({}); found; found = dictionary.next()) {
    const std::u16string_view word = parseKey(dictionary.key(), {}).word;
    // Keys that are not those of plain words parse to an empty word. A word has a key for each
    // combination of sections; comparing with the previous word alone relies on those keys being
    // neighbours.
    if (word.empty() || word == previous) continue;
    previous = word;
    const std::u16string stem = stemOf(word);
    toTwoByteForm(stem + previous, record);
    // The size is in bytes and must fit in eight bits, which allows stems of up to 127 UTF-16
    // units.
    record.insert(record.begin(), static_cast<std::uint8_t>(stem.size() * 2));
    checkSort(g_sort_put(*sort, record) == SortStatus::Ok);
  }
  return sort;
}

}  // namespace

std::u16string stemOf(std::u16string_view word) { return inForm(toUtf8(word), IndexedForm::Stem); }

void writeInflections(SystemCtlBlk& ctl, char generation) {
  const RecordSortPtr sort = sortWordsByStem(ctl, generation);
  const DataSetName name(generation, "DIL");
  createDataSet(ctl, name);
  OwnedArea<DictWordArea> area;
  Bytes stem;
  ByteView record;
  SortStatus status;
  while ((status = g_sort_get(*sort, record)) == SortStatus::Ok) {
    // The sort has brought equal stems together, so a new entry is due only when the stem changes.
    // `stem` starts out empty, which makes the first record open one as well.
    if (compare2Words(stem, stemIn(record)) != 0) {
      stem.assign(stemIn(record).begin(), stemIn(record).end());
      area.setWord(stem, 0);
      std::uint8_t rc = 0;
      checkWritten(dilpword(ctl, name, rc, area), name);
      checkWritten(dilpsecr(ctl, name, rc, kUnusedItem), name);
    }
    // No stem is passed: the word goes to the entry written last, so dilpword has to come first.
    if (dilpinfl(ctl, name, wordIn(record)) != 1) raise(Error::FileWrite, name);
  }
  // The loop also stops on a failed read; only End shows that all records have been written.
  checkSort(status == SortStatus::End);
  closeDataSets(ctl);
}

std::set<std::u16string> wordsWithStem(IndexReader& index, std::u16string_view stem) {
  SystemCtlBlk& ctl = index.controlBlock();
  Bytes wanted;
  toTwoByteForm(stem, wanted);
  OwnedArea<DictWordArea> area;
  std::set<std::u16string> words;
  for (const char generation : index.generations()) {
    const DataSetName name(generation, "DIL");
    std::uint8_t rc = 0;
    bool ended = false;
    checkRead(dilgword(ctl, name, rc, ended, {.word = wanted}, area), name);
    if (ended) continue;

    std::array<std::uint8_t, kMaxWordLength> inflection;
    std::uint16_t length = 0;
    int placed = 0;
    // Each call delivers one word of the stem found above. A result of 1 means a word was placed,
    // a negative one counts as damage, and 0 ends the list.
    for (std::u16string word; (placed = dilginfl(ctl, name, length, inflection)) == 1;) {
      fromTwoByteForm(ByteView(inflection).first(length), word);
      if (word.empty()) raiseDamaged(name);
      words.insert(word);
    }
    if (placed < 0) raiseDamaged(name);
  }
  return words;
}

}  // namespace orn
