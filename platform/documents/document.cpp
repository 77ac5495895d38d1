// One document of a library, as an index module reads it.
#include "platform/documents/document.h"

#include "platform/documents/document_model.h"
#include "platform/documents/document_rules.h"
#include "platform/documents/library.h"
#include "platform/documents/text_reader.h"
#include "platform/services/scope_guard.h"

namespace orn {
namespace {

Error errorFor(DocumentStatus status) {
  switch (status) {
    case DocumentStatus::Gone:
      return Error::DocumentNotFound;
    case DocumentStatus::NotNow:
      return Error::DocumentUnavailable;
    case DocumentStatus::NotIndexed:
      return Error::DocumentRefused;
    default:
      return Error::DocumentUnreadable;
  }
}

// Empty when documents under this rule can be read.
std::string objectionTo(const InputRule& rule, const DocumentRules& rules) {
  if (rule.format != kPlainTextFormat && rule.format != kSectionedTextFormat) {
    return "format " + std::to_string(rule.format) + " is not supported";
  }
  if (!isKnownCodePage(rule.ccsid)) {
    return "code page " + std::to_string(rule.ccsid) + " is unknown";
  }
  if (rule.format == kSectionedTextFormat && rules.sections().empty()) {
    return "its format needs a document model from " + std::string(kModelFileName);
  }
  return {};
}

}  // namespace

DocumentStatus KOVDocument::access() {
  reader_ = nullptr;
  const DocumentRules& rules = library_.rules();
  const InputRule* rule = rules.ruleFor(id_.view());
  if (rule == nullptr) return DocumentStatus::LeftOut;
  if (const std::string objection = objectionTo(*rule, rules); !objection.empty()) {
    return refuse(DocumentStatus::NotIndexed, objection.c_str());
  }

  TextReader& reader = library_.reader();
  std::span<const std::string> sections;
  if (rule->format == kSectionedTextFormat) sections = rules.sections();
  KOVVarChar answer;
  const DocumentStatus status = fetch(reader.begin(rule->ccsid, sections), answer);
  if (status != DocumentStatus::Available) return refuse(status, answer.get_value());

  reader_ = &reader;
  language_ = rule->language;
  return status;
}

DocumentStatus KOVDocument::fetch(KOVParserBuffer& content, KOVVarChar& answer) {
  DocumentHandle handle = nullptr;
  const DocumentStatus status = library_.accessDoc(id_, answer, handle);
  if (status != DocumentStatus::Available) return status;
  const ScopeExit close([&] { library_.closeDoc(handle); });
  return library_.readDoc(handle, content, answer);
}

DocumentStatus KOVDocument::refuse(DocumentStatus status, const char* why) {
  if (status != DocumentStatus::LeftOut) {
    library_.addDocumentError(id_, std::string(errorSentence(errorFor(status))).c_str(), why);
  }
  return status;
}

bool KOVDocument::next(TextPiece& piece) { return reader_ != nullptr && reader_->next(piece); }

}  // namespace orn
