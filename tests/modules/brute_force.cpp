// The maker of questions. Each step writes its part of the query and works out what that matches.
#include "tests/modules/brute_force.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <deque>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

#include "modules/common/text/unicode.h"
#include "modules/word/soundex.h"

namespace orn::test {
namespace {

// Each has an element for every document.
using Matches = std::vector<bool>;
using Starts = std::vector<std::set<std::size_t>>;  // the tokens at which a term occurs

using WordSet = std::vector<bool>;  // over the vocabulary
using WordForm = std::string SampleWord::*;

// With no sections every token is admitted, whatever `outside` says. Otherwise a token passes if
// it lies in one of them or, with `outside`, in none: limit 5 admits a token with 4, as 5 & 4 is
// not 0, and turns it away once `outside` is set.
struct SectionLimit {
  bool admits(const Token& token) const {
    return sections == 0 || ((token.sections & sections) != 0) != outside;
  }

  std::uint32_t sections = 0;
  bool outside = false;
};

// One element per vocabulary word, in vocabulary order, so that Token::word can index the result.
WordSet wordsWhere(const std::function<bool(const SampleWord&)>& fits) {
  WordSet words;
  for (const SampleWord& word : vocabulary()) words.push_back(fits(word));
  return words;
}

// `text` must be in the vocabulary exactly as written, because the iterator is dereferenced
// unchecked; the words of kSynonyms come through here.
const SampleWord& wordWritten(const std::string& text) {
  return *std::ranges::find(vocabulary(), text, &SampleWord::written);
}

Matches documentsWith(const Starts& starts) {
  Matches matches;
  for (const auto& tokens : starts) matches.push_back(!tokens.empty());
  return matches;
}

WordSet either(WordSet words, const WordSet& others) {
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = words[i] || others[i];
  return words;
}

void unite(Starts& starts, const Starts& more) {
  for (std::size_t i = 0; i < starts.size(); ++i) starts[i].insert(more[i].begin(), more[i].end());
}

// One maker serves one question, as make() moves the result out. It keeps pointers to the texts
// and references to the dice and the known words, which must outlive it. Element i of a Matches or
// Starts belongs to ids_[i] and texts_[i].
class QuestionMaker {
 public:
  QuestionMaker(Dice& dice, const SampleTexts& documents, const KnownWords& known, IndexKind index)
      : dice_(dice), known_(known), index_(index), depth_(dice.below(4)) {
    for (const auto& [id, text] : documents) {
      ids_.push_back(id);
      texts_.push_back(&text);
    }
  }

  Question make() {
    // The scope is written before "thesname", where RandomQueries::ask() cuts the query for its
    // trace.
    const Matches inScope = scope();
    write("thesname=" + std::string(kThesaurusName) + " depth=" + std::to_string(depth_));
    write("ccsid=1208 lang=6011");
    question_.hasFreeText = !isNgram() && dice_.oneIn(5);
    question_.hasCriteria = !question_.hasFreeText || dice_.oneIn(2);
    Matches matches = question_.hasCriteria ? chain(2) : Matches();
    if (question_.hasFreeText) {
      // Free text comes after the criteria since it replaces their ranking terms. With both
      // present, the criteria alone decide what matches and the free text alone decides the
      // scores.
      const Matches withAnyWord = freeText();
      if (!question_.hasCriteria) matches = withAnyWord;
    }
    for (std::size_t i = 0; i < texts_.size(); ++i) {
      // Creates the entry with score 0. score() fills in only entries that exist, so it has to run
      // after this loop.
      if (matches[i] && inScope[i]) question_.matches[ids_[i]];
    }
    score();
    return std::move(question_);
  }

 private:
  bool isNgram() const { return isNgramIndex(index_.type); }
  void write(const std::string& items) { question_.items += items + ' '; }

  Matches scope() {
    Matches inScope(ids_.size(), true);
    if (!dice_.oneIn(5)) return inScope;
    const bool byGroup = dice_.oneIn(2);
    std::set<std::string> named = {"unknown"};
    for (std::size_t n = byGroup ? 2 : 900; n > 0; --n) {
      const std::string& id = dice_.among(ids_);
      named.insert(byGroup ? id.substr(0, id.find('\\')) : id);
    }
    write("docs{");
    for (const std::string& name : named) write((byGroup ? "group=" : "doc=") + name);
    write("}");
    for (std::size_t i = 0; i < ids_.size(); ++i) {
      // The group is the part before the first backslash: "a\b\d5" is in "a", while "ab\d7" is
      // not. An id without a backslash gives npos and is in no group, even if it was drawn as a
      // group name above.
      const std::size_t end = byGroup ? ids_[i].find('\\') : ids_[i].size();
      inScope[i] = end != std::string::npos && named.contains(ids_[i].substr(0, end));
    }
    return inScope;
  }

  // Joins items strictly from left to right, with no precedence for "and": x or y and z is worked
  // out as (x or y) and z.
  Matches chain(int nesting) {
    Matches matches = item(nesting);
    while (dice_.below(5) < 2) {
      const bool isAnd = dice_.oneIn(2);
      write(isAnd ? "and" : "or");
      const Matches other = item(nesting);
      for (std::size_t i = 0; i < matches.size(); ++i) {
        matches[i] = isAnd ? matches[i] && other[i] : matches[i] || other[i];
      }
    }
    return matches;
  }

  Matches item(int nesting) {
    // Each sub{ lowers `nesting`, so the recursion between chain() and item() ends; chain(2)
    // allows two levels.
    if (nesting > 0 && dice_.oneIn(7)) {
      write("sub{");
      const Matches matches = chain(nesting - 1);
      write("}");
      return matches;
    }
    SectionLimit limit = sections();
    if (!isNgram() && dice_.oneIn(4)) return proximity(limit);
    if (!dice_.oneIn(5)) return documentsWith(argument(limit, true));
    write("not");
    // With sections, a document matches if the argument occurs outside them, which is a real
    // occurrence and can rank. Without sections, `outside` has no effect: the argument is looked
    // up as usual, the result is flipped, and nothing ranks because the matching documents lack
    // the terms.
    limit.outside = true;
    Matches matches = documentsWith(argument(limit, limit.sections != 0));
    if (limit.sections == 0) matches.flip();
    return matches;
  }

  SectionLimit sections() {
    if (!index_.hasModel || isNgram() || !dice_.oneIn(3)) return {};
    // The mask runs from 1 to 7, so at least one section is named: 5, binary 101, names
    // kSections[0] and kSections[2].
    const SectionLimit limit{static_cast<std::uint32_t>(1 + dice_.below(7))};
    write("model=article sections{");
    for (std::size_t i = 0; i < kSections.size(); ++i) {
      if ((limit.sections >> i & 1) != 0) write("section=" + kSections[i]);
    }
    write("}");
    return limit;
  }

  Matches proximity(const SectionLimit& limit) {
    const std::string kind = dice_.among<std::string>({"document", "paragraph", "sentence"});
    write(kind + "{");
    const std::size_t arguments = 2 + dice_.oneIn(4);
    std::vector<std::map<std::uint32_t, std::set<std::size_t>>> argumentsInUnit(texts_.size());
    Matches matches(texts_.size());
    for (std::size_t n = 0; n < arguments; ++n) {
      const Starts starts = argument(limit, true);
      for (std::size_t i = 0; i < texts_.size(); ++i) {
        for (const std::size_t at : starts[i]) {
          const Token& token = texts_[i]->tokens[at];
          const std::uint32_t unit = kind == "sentence" ? token.nearSentence : token.nearParagraph;
          // A document query puts all tokens in unit 0. With two arguments, argument 0 in sentence
          // 4 gives {0}; argument 1 there too gives {0, 1}, and the document matches. In sentence
          // 5 it would open a set of its own. A phrase counts where its first token stands.
          auto& present = argumentsInUnit[i][kind == "document" ? 0 : unit];
          present.insert(n);
          if (present.size() == arguments) matches[i] = true;
        }
      }
    }
    write("}");
    return matches;
  }

  Starts argument(const SectionLimit& limit, bool ranks) {
    write("arg{");
    Starts any(texts_.size());
    do {
      const Starts starts = isNgram() ? substring() : wordTerm(limit);
      // Terms are alternatives within the argument, yet each is counted apart for ranking, even
      // where their places coincide.
      countTerm(starts, ranks);
      unite(any, starts);
    } while (dice_.oneIn(4));
    write("}");
    return any;
  }

  Matches freeText() {
    const SectionLimit limit = sections();
    // Drops the terms of the criteria from the ranking. terms_ runs on, so after three criteria
    // terms the first free-text word gets key 4.
    rankingTerms_.clear();
    const WordForm form = mainForm();
    std::set<std::string> seen;
    std::string text;
    Starts any(texts_.size());
    for (const SampleWord* word : sampleWords(1 + dice_.below(9))) {
      text += word->written + ",_";
      // The query repeats the word, but words with one indexed form make a single term: "runs"
      // after "running" adds nothing where stems are indexed.
      if (!seen.insert(word->*form).second) continue;
      const Starts starts = find({sameAs(*word, form)}, limit);
      countTerm(starts, true);
      unite(any, starts);
    }
    write("free{ words=" + text + " }");
    return documentsWith(any);
  }

  WordForm mainForm() const {
    if (index_.type == kPreciseIndex) return &SampleWord::exact;
    return index_.type == kInflectionIndex ? &SampleWord::folded : &SampleWord::stem;
  }

  static WordSet sameAs(const SampleWord& word, WordForm form) {
    return wordsWhere([&](const SampleWord& other) { return other.*form == word.*form; });
  }

  Starts wordTerm(const SectionLimit& limit) {
    const bool isExact = index_.type == kDualIndex && dice_.oneIn(2);
    const WordForm form = isExact ? &SampleWord::exact : mainForm();
    const std::string qualifier = isExact ? "kind=3 " : "";
    // Out of ten, 0 is a thesaurus term, 1 and 2 are masked, 3 goes by sound, and the rest are
    // plain.
    const std::size_t style = dice_.below(10);
    if (style == 0) return thesaurusTerm(form, qualifier, limit);

    const bool isMasked = style <= 2;
    const bool bySound = style == 3;
    const bool isInflected = index_.type == kInflectionIndex && dice_.oneIn(3);
    const auto inflected = [&](const WordSet& words) {
      return isInflected ? inflectionsOf(words) : words;
    };
    std::vector<WordSet> phrase;
    std::string text;
    for (const SampleWord* word : sampleWords(dice_.oneIn(3) ? 2 + dice_.below(2) : 1)) {
      if (bySound && isInflected && dice_.oneIn(2)) word = &unheldForm(*word);
      std::string asked = word->written;
      // With inflection the plain word stands for all words of its stem, held by a document or
      // not.
      const WordSet plain = sameAs(*word, isInflected ? &SampleWord::stem : form);
      if (isMasked && dice_.below(3) != 0) {
        asked = withMasks(word->*(dice_.oneIn(4) ? form : unstemmed(form)));
        phrase.push_back(inflected(fitting(asked, form)));
      } else if (bySound && !soundex(toUtf16(word->*unstemmed(form))).empty()) {
        // Never less than the plain term, also when no document holds the word as written.
        phrase.push_back(either(inflected(soundingLike(*word, form)), plain));
      } else {
        // Also reached by sound for a word without a soundex code, since comparing empty codes
        // would make all such words alike.
        phrase.push_back(plain);
      }
      text += asked + "_";
    }
    if (isInflected) write("inflect");
    if (isMasked) write("one=# any=%");
    if (bySound) write("soundex");
    write(qualifier + "text=" + text);
    return find(phrase, limit);
  }

  std::string withMasks(const std::string& word) {
    std::vector<std::string> characters = charactersOf(word);
    do {
      // From "cat", position 1 gives "c#t", "c%t" or "ca%t". Another round may hit the same place
      // and leave "%%", which fitting() treats as one "%".
      const std::size_t at = dice_.below(characters.size());
      characters[at] = dice_.among<std::string>({"#", "%", characters[at] + "%"});
    } while (dice_.oneIn(3));
    std::string pattern;
    for (const std::string& character : characters) pattern += character;
    return pattern;
  }

  static WordForm unstemmed(WordForm form) {
    return form == &SampleWord::stem ? &SampleWord::folded : form;
  }

  // A stem also counts when a known word that has it fits.
  WordSet wordsThatFit(WordForm form, const std::function<bool(const std::string&)>& fits) const {
    std::set<std::string> stems;
    for (const SampleWord& word : vocabulary()) {
      // known_ also has words of documents now gone. With "runn%", a known "running" brings in its
      // stem "run", and thereby "runs", though neither fits the pattern itself.
      if (form == &SampleWord::stem && known_.contains(word.folded) && fits(word.folded)) {
        stems.insert(word.stem);
      }
    }
    return wordsWhere(
        [&](const SampleWord& word) { return stems.contains(word.stem) || fits(word.*form); });
  }

  // The case-folded words of the live documents.
  const std::set<std::string_view>& held() {
    // Built on first use and then kept, as the documents do not change while a question is made.
    if (held_.empty()) {
      // Marked by number first: the texts have millions of words, the vocabulary a few thousand.
      std::vector<bool> isHeld(vocabulary().size());
      for (const SampleText* text : texts_) {
        for (const Token& token : text->tokens) isHeld[token.word] = true;
      }
      for (std::size_t i = 0; i < isHeld.size(); ++i) {
        if (isHeld[i]) held_.insert(vocabulary()[i].folded);
      }
    }
    return held_;
  }

  // Only a word that a live document holds brings in the other forms of its stem.
  WordSet inflectionsOf(const WordSet& words) {
    std::set<std::string> stems;
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (words[i] && held().contains(vocabulary()[i].folded)) stems.insert(vocabulary()[i].stem);
    }
    return wordsWhere([&](const SampleWord& word) { return stems.contains(word.stem); });
  }

  // A form of the word's stem that no document holds, such as "runned" beside "runs", if the
  // stemmer makes one of these endings; otherwise the word itself.
  const SampleWord& unheldForm(const SampleWord& word) {
    std::vector<std::string> endings = {"s", "ed", "ing"};
    const char last = word.written.back();
    if (std::isalpha(static_cast<unsigned char>(last)) != 0) {
      endings.insert(endings.end(), {last + std::string("ed"), last + std::string("ing")});
    }
    for (const std::string& ending : endings) {
      SampleWord other = sampleWord(word.written + ending);
      if (other.stem == word.stem && !held().contains(other.folded)) {
        // A deque does not move its elements when it grows at the end, so references returned
        // earlier hold.
        return madeUp_.emplace_back(std::move(other));
      }
    }
    return word;
  }

  WordSet fitting(std::string pattern, WordForm form) const {
    // One wchar_t per character, so that "." in the expression takes a whole character and not one
    // byte of it.
    const auto wide = [](const std::string& text) {
      std::wstring result;
      for (const std::string& c : charactersOf(text)) result += firstCharacter(c).code;
      return result;
    };
    // find() returns npos, the largest value, if there is no "%". So a pattern is cut to
    // kLongestWord bytes unless a "%" comes before that length.
    if (pattern.find('%') >= kLongestWord) pattern = pattern.substr(0, kLongestWord);
    // "c#t%%" becomes "c#t.*" here and "c.t.*" on the next line.
    const std::string any = std::regex_replace(pattern, std::regex("%+"), ".*");
    const std::wregex expression(wide(std::regex_replace(any, std::regex("#"), ".")));
    return wordsThatFit(
        form, [&](const std::string& word) { return std::regex_match(wide(word), expression); });
  }

  // The term's own indexed form is left to the plain term, since a word as written that equals it
  // need not sound alike: "pars" is the stem of "parsing", and a form of "par".
  WordSet soundingLike(const SampleWord& word, WordForm form) const {
    const std::string code = soundex(toUtf16(word.*unstemmed(form)));
    return wordsThatFit(form,
                        [&](const std::string& other) { return soundex(toUtf16(other)) == code; });
  }

  Starts thesaurusTerm(WordForm form, const std::string& qualifier, const SectionLimit& limit) {
    std::set<std::string> entries = {dice_.among(dice_.among(kSynonyms))};
    std::string text = *entries.begin();
    std::ranges::replace(text, ' ', '_');
    write("thes= " + qualifier + "text=" + text);
    for (std::size_t step = 0; step < depth_; ++step) {
      // The copy holds each step to one hop. From "cat", step 1 adds "the runner" and "Robert",
      // step 2 "1913", step 3 "x86" and "connected". Testing against `entries` would let "Robert",
      // just added, pull in "1913" within step 1.
      const std::set<std::string> known = entries;
      for (const auto& line : kSynonyms) {
        const auto isKnown = [&](const std::string& entry) { return known.contains(entry); };
        if (std::ranges::any_of(line, isKnown)) entries.insert(line.begin(), line.end());
      }
    }
    Starts starts(texts_.size());
    for (const std::string& entry : entries) {
      std::vector<WordSet> phrase;
      std::istringstream words(entry);
      // An entry of several words, such as "the runner", is looked up as a phrase.
      for (std::string word; words >> word;) phrase.push_back(sameAs(wordWritten(word), form));
      unite(starts, find(phrase, limit));
    }
    return starts;
  }

  // Now and then from the longest document, so that long sentences are asked about.
  const SampleText& sampleText() {
    const auto size = [](const SampleText* text) { return text->tokens.size(); };
    if (dice_.oneIn(6)) return *std::ranges::max(texts_, {}, size);
    const SampleText* text = dice_.among(texts_);
    // An empty text is drawn again, so some document must have words for this to end.
    return text->tokens.empty() ? sampleText() : *text;
  }

  // Neighbours in some document, though perhaps not in one sentence.
  std::vector<const SampleWord*> sampleWords(std::size_t count) {
    const std::vector<Token>& tokens = sampleText().tokens;
    std::size_t at = dice_.below(tokens.size());
    // Moves to the last but one place of a block of 256 tokens, so that a three-word phrase
    // crosses into the next block: 1000 becomes 3 * 256 + 254 = 1022, and the words are 1022 to
    // 1024. This may pass the end of the text; the modulo below wraps it round.
    if (tokens.size() > 256 && dice_.oneIn(2)) at = at / 256 * 256 + 254;
    std::vector<const SampleWord*> words;
    while (words.size() < count) words.push_back(&vocabulary()[tokens[at++ % tokens.size()].word]);
    return words;
  }

  Starts find(const std::vector<WordSet>& phrase, const SectionLimit& limit) const {
    Starts starts(texts_.size());
    for (std::size_t i = 0; i < texts_.size(); ++i) {
      const std::vector<Token>& tokens = texts_[i]->tokens;
      // Adding on the left keeps the unsigned arithmetic from wrapping when the text is shorter
      // than the phrase.
      for (std::size_t at = 0; at + phrase.size() <= tokens.size(); ++at) {
        std::size_t n = 0;
        while (n < phrase.size() && phrase[n][tokens[at + n].word] &&
               limit.admits(tokens[at + n]) && tokens[at + n].sentence == tokens[at].sentence) {
          ++n;
        }
        if (n == phrase.size()) starts[i].insert(starts[i].end(), at);
      }
    }
    return starts;
  }

  Starts substring() {
    const std::string& source = sampleText().exactCharacters;
    std::size_t from = dice_.below(source.size());
    while ((source[from] & 0xC0) == 0x80) --from;
    // 64 bytes may end inside a character, but at most 12 characters are used, and 12 of up to 4
    // bytes take 48.
    std::vector<std::string> characters = charactersOf(source.substr(from, 64));
    characters.resize(std::min(characters.size(), 1 + dice_.below(dice_.oneIn(2) ? 3 : 12)));
    std::string wanted;
    std::string asked;
    for (const std::string& character : characters) {
      wanted += character;
      // The text has one blank where the query may write several, so the search must treat such a
      // run as a single blank.
      asked += character == " " ? dice_.among<std::string>({"_", "__", "\u3000_"}) : character;
    }
    const bool keepsCase = index_.type == kCaseNgramIndex && dice_.oneIn(2);
    write((keepsCase ? "csens text=" : "text=") + asked);
    if (!keepsCase) wanted = folded(wanted);

    Starts starts(texts_.size());
    for (std::size_t i = 0; i < texts_.size(); ++i) {
      const std::string& text =
          keepsCase ? texts_[i]->exactCharacters : texts_[i]->foldedCharacters;
      // Advancing by one byte finds overlapping matches: "aa" in "aaa" is found at 0 and 1. These
      // are byte offsets, not token numbers, so they must not reach proximity(), which item() bars
      // for n-gram indexes.
      for (auto at = text.find(wanted); at != text.npos; at = text.find(wanted, at + 1)) {
        starts[i].insert(starts[i].end(), at);
      }
    }
    return starts;
  }

  void countTerm(const Starts& starts, bool ranks) {
    // Terms that do not rank take a number too, so that a key is the term's place in the query,
    // from 1.
    ++terms_;
    if (!ranks) return;
    // One count per document, zeros included, in the order of ids_; score() relies on that index.
    for (const auto& tokens : starts) rankingTerms_[terms_].push_back(tokens.size());
  }

  double lengthOf(const SampleText& text) const {
    const auto startsCharacter = [](char byte) { return (byte & 0xC0) != 0x80; };
    return isNgram() ? std::ranges::count_if(text.foldedCharacters, startsCharacter)
                     : text.tokens.size();
  }

  void score() {
    const double total = texts_.size();
    std::vector<double> lengths;
    double average = 0;
    for (const SampleText* text : texts_) average += lengths.emplace_back(lengthOf(*text)) / total;
    for (const auto& [key, counts] : rankingTerms_) {
      const double with = total - std::ranges::count(counts, 0U);
      question_.documentFrequencies[key] = with;
      // BM25's inverse document frequency. The 1 keeps it above 0 for a term in every document; a
      // term in 2 of 10 gives log(1 + 8.5 / 2.5), about 1.48.
      const double weight = std::log(1 + (total - with + 0.5) / (with + 0.5));
      for (std::size_t i = 0; i < texts_.size(); ++i) {
        const auto match =
            counts[i] > 0 ? question_.matches.find(ids_[i]) : question_.matches.end();
        if (match == question_.matches.end()) continue;
        match->second.termFrequencies[key] = counts[i];
        // BM25 with k1 = 1.2 and b = 0.75, where 2.2 is k1 + 1. One occurrence in a text of
        // average length gives 2.2 / (1 + 1.2) = 1, so it scores exactly the weight.
        match->second.score +=
            weight * counts[i] * 2.2 / (counts[i] + 1.2 * (0.25 + 0.75 * lengths[i] / average));
      }
    }
  }

  Dice& dice_;
  const KnownWords& known_;
  IndexKind index_;
  std::size_t depth_;
  std::vector<std::string> ids_;
  std::vector<const SampleText*> texts_;
  std::set<std::string_view> held_;  // the words of the documents, once asked for
  std::deque<SampleWord> madeUp_;    // words of no document, which the phrases point to
  Question question_;
  std::uint16_t terms_ = 0;
  std::map<std::uint16_t, std::vector<std::uint32_t>> rankingTerms_;  // counts, by term key
};

}  // namespace

Question randomQuestion(Dice& dice, const SampleTexts& documents, const KnownWords& known,
                        IndexKind index) {
  return QuestionMaker(dice, documents, known, index).make();
}

}  // namespace orn::test
