// The documents of a benchmark, and the queries that are drawn from them.
#include "bench/corpus.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <stdexcept>
#include <unordered_map>

#include "platform/os/file.h"

namespace orn::bench {
namespace {

constexpr std::size_t kFewestLetters = 4;

// What any of the engines may take for a part of a word.
bool joinsWord(unsigned char c) { return std::isalnum(c) || c >= 0x80 || c == '_' || c == '\''; }

// Digits, capitals, underscores, apostrophes and bytes from 0x80 rule a word out: "it's" is long
// enough but is refused. The engines could split or fold such words differently.
bool isPlainWord(std::string_view word) {
  return word.size() >= kFewestLetters &&
         std::ranges::all_of(word, [](unsigned char c) { return std::islower(c); });
}

std::vector<std::string_view> plainWordsOf(std::string_view text) {
  std::vector<std::string_view> words;
  for (auto start = text.begin(); start != text.end();) {
    // The whole joined run is judged at once, so "my_index" is dropped and does not yield "index".
    // Text that begins with a separator gives an empty run first, which is no plain word.
    const auto end = std::find_if_not(start, text.end(), joinsWord);
    if (isPlainWord({start, end})) words.emplace_back(start, end);
    start = std::find_if(end, text.end(), joinsWord);
  }
  return words;
}

bool areNeighbours(std::string_view first, std::string_view second) {
  // Both views must lie in the same text, with exactly one space between them. "open file" passes;
  // "open, file" and "open the file" do not. The addresses are compared first, so the byte before
  // the second word is read only when it belongs to the text.
  return first.data() + first.size() + 1 == second.data() && second.data()[-1] == ' ';
}

template <typename T>
std::vector<T> draw(const std::vector<T>& from, std::size_t count, unsigned seed) {
  // An empty source would make the remainder below divide by zero.
  if (from.empty()) throw std::runtime_error("the corpus has no words to ask for");
  // The standard fixes this generator's output, and a plain remainder is used instead of a
  // library-dependent distribution, so the same seed draws the same items everywhere. Items may
  // repeat, so count can exceed the number there are.
  std::mt19937_64 random(seed);
  std::vector<T> drawn;
  while (drawn.size() < count) drawn.push_back(from[random() % from.size()]);
  return drawn;
}

}  // namespace

std::string nameOf(QueryKind kind) {
  // The order must follow the values of QueryKind, which serve as the index.
  constexpr const char* kNames[] = {"term", "AND", "OR", "phrase"};
  return kNames[static_cast<int>(kind)];
}

Corpus::Corpus(const std::string& corpora, std::string name)
    : name_(std::move(name)),
      folder_(corpora + '/' + name_ + '/'),
      firstCopy_(open((folder_ + '0').c_str(), O_PATH | O_CLOEXEC)) {
  if (os::listDirectory(folder_ + '0', files_) != 0) throw std::runtime_error("no " + folder_);
  std::string text;
  for (const std::string& file : files_) {
    read(file, text);
    bytes_ += text.size();
    for (const unsigned char c : text) runningText_ += static_cast<char>(std::tolower(c));
    // Keeps the last word of one file from joining, or neighbouring, the first of the next.
    runningText_ += '\n';
  }
}

void Corpus::read(const std::string& file, std::string& text) const {
  const os::Descriptor opened(openat(firstCopy_.get(), file.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  // Also catches a failed openat(), since fstat() refuses its invalid descriptor.
  if (fstat(opened.get(), &status) != 0) throw std::runtime_error("cannot open " + file);
  text.resize(status.st_size);
  // A short read counts as a failure, so text never ends in bytes that were not read.
  if (::read(opened.get(), text.data(), text.size()) != status.st_size) {
    throw std::runtime_error("cannot read " + file);
  }
}

Queries Corpus::drawQueries(QueryKind kind, std::size_t count) const {
  const std::vector<std::string_view> words = plainWordsOf(runningText_);
  std::vector<std::size_t> places;
  // Written as a sum because size() - 1 would wrap around for an empty list. The last word is left
  // out as it has no successor.
  for (std::size_t at = 0; at + 1 < words.size(); ++at) {
    if (kind == QueryKind::Term || areNeighbours(words[at], words[at + 1])) places.push_back(at);
  }
  Queries queries;
  // The kind is the seed, so each kind has its own draws, and they are the same in every run.
  for (const std::size_t at : draw(places, count, static_cast<unsigned>(kind))) {
    queries.push_back({kind, std::string(words[at]), std::string(words[at + 1])});
  }
  return queries;
}

Queries Corpus::drawRareTerms(std::size_t count) const {
  const std::vector<std::string_view> words = plainWordsOf(runningText_);
  std::unordered_map<std::string_view, int> occurrences;
  for (const std::string_view word : words) ++occurrences[word];
  Queries rare;
  // Goes through the text again and not through the map, whose order is unspecified, so that the
  // draw can be repeated.
  for (const std::string_view word : words) {
    if (occurrences[word] == 1) rare.push_back({QueryKind::Term, std::string(word)});
  }
  return draw(rare, count, 0);
}

}  // namespace orn::bench
