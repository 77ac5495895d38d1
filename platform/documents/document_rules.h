// Which of an index's indexing rules applies to a document.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/documents/input_table_format.h"

namespace orn {

class KOVDocumentModel;

// The extension of a document is what follows the last dot of its name. It matches exactly.
class DocumentRules {
 public:
  // The body of the document input table (1002 when damaged), and the index's model or null.
  DocumentRules(ByteView tableBody, const KOVDocumentModel* model);

  // The rule for the document's extension, or else the default rule. Null when it is excluded.
  const InputRule* ruleFor(std::string_view id) const;
  // Empty without a usable model.
  std::span<const std::string> sections() const;

 private:
  const InputRule* find(InputRuleType type, std::string_view extension) const;

  std::vector<StoredInputRule> rules_;
  InputRule default_ = assumedDefaultRule();
  const KOVDocumentModel* model_;
};

}  // namespace orn
