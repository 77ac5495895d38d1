// An index's document library, tied to the index's settings and indexing messages.
#pragma once

#include "platform/documents/library.h"

namespace orn {

class KOVDocumentErrorTable;
class KOVIndexInterface;
class KOVQZEnvironment;

class KOVLibrary final : public KOVCommLibrary {
 public:
  // The index must outlive the library's use.
  void init(KOVQZEnvironment& environment, const OsClFilename& libraryService,
            KOVIndexInterface& index);
  // Reads "orndocin.dat", whoever else has it open. Raises 1000, 1002 or 1009.
  static void getDIT(const KOVLocation& dataDirectory, DIT_info_t& table);

  // Hands the bytes up to the cursor to the status exit; 504 when it refuses them.
  void sendToExit(const KOVNormalBuffer& items, int flag) const override;
  // The copy ends with a zero byte. Returns the length.
  std::uint16_t copyText(const char* text, std::uint16_t length, std::unique_ptr<char[]>& copy,
                         std::uint16_t& copyLength) const override;
  std::unique_ptr<KOVParserBuffer> newParserBuffer() const override;
  void addDocumentError(const KOVDocumentID& id, const char* reason, const char* text) override;

 private:
  KOVQZEnvironment* environment_ = nullptr;
  KOVDocumentErrorTable* errorTable_ = nullptr;
};

}  // namespace orn
