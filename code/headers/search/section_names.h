// The sections of a document to which a criterion or a free text is limited.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "code/template/ref_count_link.h"
#include "platform/services/strings.h"

namespace orn {

// Shared by a token and its copies through KOVRefCountLink. Bytes that can't be converted to the
// system code page raise the error of KOVString.
class KOVSectionNames : public RefCounted {
 public:
  // `prefix` is the name of a document model, in the code page `ccsid`.
  KOVSectionNames(Ccsid ccsid, std::string_view prefix);

  // Holds for the names that are added from now on.
  void setPrefix(Ccsid ccsid, std::string_view prefix);

  // `name` is in the code page of the last prefix.
  void add(std::string_view name);

  Ccsid ccsid() const { return ccsid_; }

  // "model.", in the system code page.
  const KOVString& prefix() const { return prefix_; }

  // Each is "model.section", in the system code page. They need not all name the same model.
  const std::vector<KOVString>& fullNames() const { return fullNames_; }

  // When negated, the set stands for everything outside the named sections.
  bool isNegated() const { return negated_; }
  void setNegated() { negated_ = true; }

 private:
  Ccsid ccsid_ = 0;
  KOVString prefix_;
  bool negated_ = false;
  std::vector<KOVString> fullNames_;
};

}  // namespace orn
