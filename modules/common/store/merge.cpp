// Merging sources of lists: by key, and within a key by document.
#include <algorithm>
#include <utility>

#include "modules/common/store/list_source.h"

namespace orn {
namespace {

class Merge final : public ListSource {
 public:
  explicit Merge(ListSources sources) {
    for (auto& source : sources) {
      Input input{std::move(source), {}, {}, false};
      input.hasList = input.source->nextList(input.key);
      inputs_.push_back(std::move(input));
    }
  }

  bool nextList(std::u16string& key) override {
    const Input* lowest = nullptr;
    for (const Input& input : inputs_) {
      if (input.hasList && (!lowest || input.key < lowest->key)) lowest = &input;
    }
    if (!lowest) return false;
    key = lowest->key;
    for (Input& input : inputs_) {
      if (input.hasList && input.key == key && advance(input)) sharing_.push_back(&input);
    }
    return true;
  }

  bool nextGroup(PositionGroup& group) override {
    if (leader_ && !advance(*leader_)) std::erase(sharing_, std::exchange(leader_, nullptr));
    if (sharing_.empty()) return false;
    if (!leader_ || leader_->group.document >= leadEnds_) chooseLeader();
    group = leader_->group;
    return true;
  }

 private:
  struct Input {
    std::unique_ptr<ListSource> source;
    std::u16string key;
    PositionGroup group;
    bool hasList;
  };

  // To the input's next group or, with the result false, to its next list.
  static bool advance(Input& input) {
    if (input.source->nextGroup(input.group)) return true;
    input.hasList = input.source->nextList(input.key);
    return false;
  }

  void chooseLeader() {
    leader_ = *std::min_element(
        sharing_.begin(), sharing_.end(),
        [](const Input* a, const Input* b) { return a->group.document < b->group.document; });
    leadEnds_ = UINT32_MAX;
    for (const Input* other : sharing_) {
      if (other != leader_) leadEnds_ = std::min(leadEnds_, other->group.document);
    }
  }

  std::vector<Input> inputs_;
  std::vector<Input*> sharing_;  // the inputs that have groups left for the current key
  Input* leader_ = nullptr;      // the one of them whose group was handed out last
  std::uint32_t leadEnds_ = 0;   // the first document at which another may have its turn
};

}  // namespace

std::unique_ptr<ListSource> merge(ListSources sources) {
  if (sources.size() == 1) return std::move(sources.front());
  return std::make_unique<Merge>(std::move(sources));
}

}  // namespace orn
