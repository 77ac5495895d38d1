// Driving the instance, and reading the reply of a search.
#include "tests/modules/searched_instance.h"

#include <algorithm>

#include "code/headers/admin/document_input_table.h"
#include "code/headers/admin/update_controller.h"
#include "code/headers/indexing/index_factory.h"
#include "code/headers/indexing/index_interface.h"
#include "code/headers/search/search_command.h"
#include "modules/modules.h"
#include "platform/services/buffer.h"
#include "tests/support/query_items.h"

namespace orn::test {
namespace {

constexpr std::uint8_t kGroupStart = 0xE2;

IndexModules realModules() {
  registerIndexModules();
  return indexModules();
}

class AnswerReader {
 public:
  Answer read(ByteView reply) {
    for (ByteReader in(reply); !in.atEnd();) {
      const std::size_t length = in.be<std::uint16_t>();
      const auto code = in.be<std::uint16_t>();
      const bool startsGroup = in.byte() == kGroupStart;
      const ByteView body = in.bytes(length - 5);
      if (code == 0x0805 && startsGroup) answer_.indexes.emplace_back();
      if (code == 0x080C) inFrequencies_ = startsGroup;
      if (!body.empty()) take(code, body);
    }
    return std::move(answer_);
  }

 private:
  void take(std::uint16_t code, ByteView body) {
    std::uint32_t number = 0;
    for (const std::uint8_t byte : body) number = number << 8 | byte;
    const std::string text(asText(body));
    if (code == 0x0900) answer_.inserts.push_back(text);
    if (code == 0x080E) {
      (body[10] == 0x14 ? answer_.probeForms : answer_.expandedTerms).push_back(text.substr(11));
    }
    if (answer_.indexes.empty()) return;

    IndexAnswer& index = answer_.indexes.back();
    if (code == 0x003C) index.index = text;
    if (code == 0x080F) index.status = number;
    if (code == 0x0806) index.matches = number;
    if (code == 0x0803 && index.documents.empty()) index.hits = number;
    if (code == 0x006A) index.documents.push_back({text});
    if (code == 0x0808 || code == 0x0810) index.documents.back().value = number;
    if (code == 0x0810) index.documents.back().isFreeText = true;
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

SearchedInstance::SearchedInstance() : instance_({}, realModules()) {}

void SearchedInstance::createIndex(const std::string& name, KOVIndexType type, bool hasModel,
                                   std::uint16_t language) {
  KOVIndexInfo info = instance_.infoFor(name, type);
  info.set_indexFlags(hasModel ? kDocumentModelFlag : 0);
  KOVLibraryInfo library;
  library.set_id(KOVLibID(fileOf(name, "")));
  library.set_serverLS(KOVLibraryService("files"));
  KOVIndexInterface::createPhysical(instance_.environment(), info, library);
  KOVDocumentInputTable rules(info.get_dataPath());
  rules.setIndexingRules(
      KOVDefaultDitEntry(kNoExtension, hasModel ? 16 : 14, kUtf8Ccsid, language));
  if (!hasModel) return;
  writeFile(info.get_dataPath() + "ornmodel.ini", "[article]\nsections = title, author, body\n");
  rules.setIndexingRules(KOVDocumentModelDitEntry("article", kUtf8Ccsid));
}

void SearchedInstance::writeThesaurus(const std::string& name, const std::string& lines) {
  writeFile(instance_.settings().get_nlpsPath() + name, lines);
}

std::string SearchedInstance::fileOf(const std::string& index, std::string id) const {
  std::ranges::replace(id, '\\', '/');
  return instance_ / ("documents/" + index + "/" + id);
}

void SearchedInstance::put(const std::string& index, const std::string& id,
                           const std::string& text) {
  writeFile(fileOf(index, id), text);
  requests_[index].add(KOVDocumentID(id), DocumentAction::AddOrReplace);
}

void SearchedInstance::remove(const std::string& index, const std::string& id) {
  requests_[index].add(KOVDocumentID(id), DocumentAction::Delete);
}

void SearchedInstance::update(const std::string& name) {
  KOVIndexID id(name);
  auto index = KOVIndexFactory::createIndex(instance_.environment(), id, KOV_FOREGROUND);
  index->schedule(std::exchange(requests_[name], {}));
  index->updateIndex(index->get_pCEP()->get_updateController());
}

void SearchedInstance::reorganise(const std::string& name) {
  KOVIndexID id(name);
  KOVIndexFactory::createIndex(instance_.environment(), id, KOV_FOREGROUND)->forcedReorg();
}

Answer SearchedInstance::search(const std::string& index, const std::string& items) {
  KOVNormalBuffer in(searchCommandData(index, items));
  KOVNormalBuffer out;
  try {
    const int code = KOVCmdSearch(instance_.environment(), nullptr, 0).Execute(in, out);
    Answer answer = AnswerReader().read(out.getSegment());
    answer.code = code;
    return answer;
  } catch (const KOVException& error) {
    return {.code = error.getServerRC(), .inserts = error.inserts()};
  }
}

}  // namespace orn::test
