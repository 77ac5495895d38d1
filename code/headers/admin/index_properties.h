// The changeable properties of an index, as a view of its admin record.
#pragma once

#include "code/headers/admin/admin_records.h"

namespace orn {

// The caller keeps both arguments alive, and commits the admin info itself.
class KOVIndexProperties {
 public:
  KOVIndexProperties(const KOVLibraryInfo& library, KOVAtIndexInfo& info)
      : library_(library), info_(info) {}

  const KOVLibraryInfo& get_libraryInfo() const { return library_; }

  void get_libraryServices(KOVLibraryService& client, KOVLibraryService& server) const {
    client = info_.get_clientLS();
    server = info_.get_serverLS();
  }
  void set_libraryServices(const KOVLibraryService& client, const KOVLibraryService& server) {
    info_.set_clientLS(client);
    info_.set_serverLS(server);
    changes_ |= kLibraryServicesChanged;
  }
  bool libraryServicesChanged() const { return (changes_ & kLibraryServicesChanged) != 0; }

  // An index keeps its type for life: a request to change it is ignored, so none is ever pending,
  // which the answer 1 says.
  void changeIndexType(KOVIndexType) {}
  void resetIndexTypeChangeRequest() {}
  int get_pendingIndexType(KOVIndexType&) const { return 1; }

 private:
  static constexpr std::uint32_t kLibraryServicesChanged = 4;

  std::uint32_t changes_ = 0;
  const KOVLibraryInfo& library_;
  KOVAtIndexInfo& info_;
};

}  // namespace orn
