// The files that the catalog makes for a new index.
#pragma once

#include <string>
#include <vector>

#include "code/headers/admin/index_info.h"

namespace orn {

// Remembers which files it has made. The directories may hold someone else's of the same names.
class NewIndexFiles {
 public:
  NewIndexFiles(const KOVIndexInfo& info, const KOVLocation& instancePath)
      : info_(info), instancePath_(instancePath) {}

  // The directories, the marker in the work directory, the rules, the model and the admin file.
  // Raises 1011 when a directory turns out to be another index's.
  void make(const KOVLibraryInfo& library);
  void syncDirectories() const;
  void erase();

 private:
  void createExclusively(const std::string& path);
  void copyFromInstance(std::string_view name);
  void refuseRemains() const;
  void addDocumentModel();
  void addAdminFile(const KOVLibraryInfo& library);

  const KOVIndexInfo& info_;
  const KOVLocation& instancePath_;
  std::vector<std::string> made_;
};

}  // namespace orn
