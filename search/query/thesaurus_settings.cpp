// The name of a query's thesaurus.
#include "code/headers/search/thesaurus_settings.h"

namespace orn {

void KOVThesSettings::setFileName(const OsClFilename& fileName) {
  fileName_ = fileName;
  fileName_.setExtension("");
}

void KOVThesSettings::setFileName(std::string_view fileName) {
  setFileName(OsClFilename(fileName));
}

}  // namespace orn
