// Driving the server over its socket, and reading the reply of a search.
#include "tests/modules/searched_instance.h"

#include <utility>

#include "tests/support/query_items.h"

namespace orn::test {
namespace {

// Reads the flat list of items in one pass. A value belongs to the index or document that was
// begun last, so the order of the items carries the structure. One reader serves for one reply, as
// read() moves the answer out.
class AnswerReader {
 public:
  Answer read(const Reply& reply) {
    answer_.code = reply.code;
    for (const ReplyItem& item : reply.items()) {
      const auto code = static_cast<std::uint16_t>(item.codePoint);
      const bool startsGroup = item.type == ItemType::GroupStart;
      if (code == 0x0805 && startsGroup) answer_.indexes.emplace_back();
      // Set by the start of this group and cleared by its end, which has the same code but another
      // type.
      if (code == 0x080C) inFrequencies_ = startsGroup;
      if (item.type == ItemType::Data) take(code, std::string(item.body), item.number());
    }
    return std::move(answer_);
  }

 private:
  void take(std::uint16_t code, const std::string& text, std::uint32_t number) {
    if (code == 0x0900) answer_.inserts.push_back(text);
    // Eleven bytes precede the term, and the last of them tells a probe form from an added term.
    if (code == 0x080E) {
      (text[10] == 0x14 ? answer_.probeForms : answer_.expandedTerms).push_back(text.substr(11));
    }
    // Messages and terms can come before the first index; what follows needs one to belong to.
    if (answer_.indexes.empty()) return;

    IndexAnswer& index = answer_.indexes.back();
    if (code == 0x003C) index.index = text;
    if (code == 0x080F) index.status = number;
    if (code == 0x0806) index.matches = number;
    // Counts for the index only until its first document, so a later item with this code does not
    // overwrite it.
    if (code == 0x0803 && index.documents.empty()) index.hits = number;
    if (code == 0x006A) index.documents.push_back({text});
    if (code == 0x0808 || code == 0x0810) index.documents.back().value = number;
    if (code == 0x0810) index.documents.back().isFreeText = true;
    // The key comes in an item of its own before the frequency, so it is held until that arrives.
    if (code == 0x080A) termKey_ = number;
    if (code == 0x080B) {
      auto& frequencies =
          inFrequencies_ ? index.documentFrequencies : index.documents.back().termFrequencies;
      frequencies[termKey_] = number;
    }
  }

  Answer answer_;
  bool inFrequencies_ = false;
  std::uint16_t termKey_ = 0;
};

}  // namespace

void SearchedInstance::createIndex(const std::string& name, KOVIndexType type, bool hasModel,
                                   std::uint16_t language) {
  constexpr std::uint16_t kPlainText = 14;
  instance_.createFileIndex(name, type, hasModel ? "article" : "");
  // An index without a model gets its text format, code page and language here. With a model these
  // are not set, so the language given is not used.
  if (!hasModel) instance_.client().setIndexingRules(name, kPlainText, kUtf8Ccsid, language);
}

void SearchedInstance::writeThesaurus(const std::string& name, const std::string& lines) {
  writeFile(instance_.settings().get_nlpsPath() + name, lines);
}

// Writes the file and queues the request. The index does not learn of it before update().
void SearchedInstance::put(const std::string& index, const std::string& id,
                           const std::string& text) {
  writeFile(instance_.pathOf(index, id), text);
  requests_[index].add(KOVDocumentID(id), DocumentAction::AddOrReplace);
}

void SearchedInstance::remove(const std::string& index, const std::string& id) {
  // The file itself stays on disk; the request alone takes the document out.
  requests_[index].add(KOVDocumentID(id), DocumentAction::Delete);
}

void SearchedInstance::update(const std::string& index) {
  // The exchange leaves an empty queue behind, so the next update does not send the same requests
  // again.
  instance_.client().schedule(index, std::exchange(requests_[index], {}));
  instance_.run(index, KOVFCT_UPDATE);
}

void SearchedInstance::reorganise(const std::string& index) { instance_.run(index, KOVFCT_REORG); }

Answer SearchedInstance::search(const std::string& index, const std::string& items) {
  Request request(command::kSearch);
  request.data().putFlag(Item{});
  request.data().putChars(Item::IndexName, index);
  // The master name stands for no index of its own: the items name the indexes instead, so this
  // flag is left out.
  if (index != kMasterIndexName) request.data().putFlag(Item{});
  request.data().put(asText(queryItems(items)));
  return AnswerReader().read(instance_.client().connection().exchange(request));
}

}  // namespace orn::test
