// The inverter's counting sort, which keeps the occurrences of each key in the order they came.
#include "modules/common/store/inverter.h"

#include <algorithm>
#include <array>
#include <utility>

#include "modules/common/store/keys.h"

namespace orn {
namespace {

constexpr std::uint32_t kOwnContext = 0;

}  // namespace

class Inverter::SortedRun final : public ListSource {
 public:
  explicit SortedRun(Inverter& inverter)
      : postings_(std::make_unique_for_overwrite<Posting[]>(inverter.noted_.size())) {
    distribute(inverter, layOutLists(inverter));
  }

  bool nextList(std::u16string& key) override {
    if (nextList_ == lists_.size()) return false;
    key = lists_[nextList_].key;
    listEnd_ = lists_[nextList_++].end;
    return true;
  }

  bool nextGroup(PositionGroup& group) override {
    if (next_ == listEnd_) return false;
    const std::uint32_t document = postings_[next_].document;
    ByteWriter out(packed_);
    do {
      packOccurrence(asOccurrence(postings_[next_++].position), out);
    } while (next_ < listEnd_ && postings_[next_].document == document &&
             out.remaining() >= kMaxPackedSize);
    group = {document, out.written()};
    return true;
  }

 private:
  struct Posting {
    std::uint32_t document;
    Position position;
  };
  struct List {
    std::u16string_view key;
    std::uint32_t end;
  };

  // Makes a list for each key that occurs, and answers which of them each spelling belongs to.
  std::vector<std::uint32_t> layOutLists(Inverter& inverter) {
    Vocabulary& vocabulary = inverter.vocabulary_;
    std::vector<std::uint32_t> counts(vocabulary.size());
    for (const Noted& noted : inverter.noted_) ++counts[noted.spelling];

    std::vector<std::uint32_t> listOf(vocabulary.size());
    std::uint32_t total = 0;
    for (const auto& spelling : vocabulary.inKeyOrder()) {
      if (counts[spelling.number] == 0) continue;
      const std::u16string_view key = vocabulary.key(spelling.number);
      if (lists_.empty() || lists_.back().key != key) lists_.push_back({key, 0});
      total += counts[spelling.number];
      lists_.back().end = total;
      listOf[spelling.number] = static_cast<std::uint32_t>(lists_.size() - 1);
    }
    return listOf;
  }

  // Fills every list from its end, going backwards through the documents.
  void distribute(const Inverter& inverter, const std::vector<std::uint32_t>& listOf) {
    std::vector<std::uint32_t> filledFrom;
    for (const List& list : lists_) filledFrom.push_back(list.end);
    std::size_t left = inverter.noted_.size();
    for (auto document = inverter.documents_.rbegin(); left > 0; ++document) {
      while (left > document->firstNoted) {
        const Noted noted = inverter.noted_[--left];
        postings_[--filledFrom[listOf[noted.spelling]]] = {document->number, noted.position};
      }
    }
  }

  std::vector<List> lists_;
  std::unique_ptr<Posting[]> postings_;
  std::size_t nextList_ = 0;
  std::uint32_t next_ = 0;
  std::uint32_t listEnd_ = 0;
  std::array<std::uint8_t, kMaxGroupLength> packed_{};
};

Inverter::Inverter(SystemCtlBlk& ctl, std::size_t occurrencesPerRun)
    : occurrencesPerRun_(occurrencesPerRun), runs_(ctl) {
  noted_.reserve(occurrencesPerRun_);
}

void Inverter::endDocument(std::uint32_t length) {
  add("length", kOwnContext, std::min(length, kLastPosition), [] { return kLengthsKey; });
}

void Inverter::writeRun() {
  SortedRun run(*this);
  runs_.addRun(run);
  noted_.clear();
  documents_ = {{documents_.back().number, 0}};
  if (vocabulary_.isFull()) vocabulary_ = Vocabulary();
}

ListSources Inverter::finish() {
  ListSources sources = runs_.runs();
  sources.push_back(std::make_unique<SortedRun>(*this));
  noted_ = std::vector<Noted>();
  return sources;
}

}  // namespace orn
