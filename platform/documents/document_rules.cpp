// Which of an index's indexing rules applies to a document.
#include "platform/documents/document_rules.h"

#include "platform/documents/document_model.h"

namespace orn {

DocumentRules::DocumentRules(ByteView tableBody, const KOVDocumentModel* model)
    : rules_(parseInputTable(tableBody, kInputTableFileName)), model_(model) {
  if (const InputRule* rule = find(InputRuleType::Default, kNoExtension)) default_ = *rule;
}

const InputRule* DocumentRules::ruleFor(std::string_view id) const {
  const std::size_t dot = id.find_last_of(".\\");
  if (dot == std::string_view::npos || id[dot] != '.') return &default_;

  const std::string_view extension = id.substr(dot + 1);
  if (find(InputRuleType::Exclude, extension) != nullptr) return nullptr;
  const InputRule* rule = find(InputRuleType::Default, extension);
  return rule != nullptr ? rule : &default_;
}

std::span<const std::string> DocumentRules::sections() const {
  if (model_ == nullptr) return {};
  return model_->sections();
}

const InputRule* DocumentRules::find(InputRuleType type, std::string_view extension) const {
  for (const InputRule& rule : rules_) {
    if (rule.type == type && rule.extension == extension) return &rule;
  }
  return nullptr;
}

}  // namespace orn
