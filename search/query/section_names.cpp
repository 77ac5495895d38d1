// The full names of the sections to which a token is limited.
#include "code/headers/search/section_names.h"

#include <string>

namespace orn {

KOVSectionNames::KOVSectionNames(Ccsid ccsid, std::string_view prefix) { setPrefix(ccsid, prefix); }

void KOVSectionNames::setPrefix(Ccsid ccsid, std::string_view prefix) {
  prefix_ = KOVString(toUtf8(prefix, ccsid) + '.');
  ccsid_ = ccsid;
}

void KOVSectionNames::add(std::string_view name) {
  fullNames_.emplace_back(std::string(prefix_.view()) + toUtf8(name, ccsid_));
}

}  // namespace orn
