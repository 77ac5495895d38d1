// The files that an index module keeps for one index.
#pragma once

#include <span>
#include <string_view>

#include "code/headers/admin/index_info.h"

namespace orn {

class KOVLingServices;

// An operation raises when it cannot do its work; a file that is gone already is no failure.
class KOVIndexFileService {
 public:
  using Names = std::span<const std::string_view>;

  virtual ~KOVIndexFileService() = default;

  // Called under the master mutex: the first once the directories and the admin file exist, the
  // second when the catalog has let go of the index and erased its own files.
  virtual void createFiles() = 0;
  virtual void deleteFiles() = 0;

  // The end of a clear calls this for generations 1, and again for generations 2.
  virtual void clearFiles(KOVActiveDB /*primary*/, KOVActiveDB /*update*/,
                          KOVActiveDB /*feature*/) {}
  // Called for a generation that is no longer active and has no reader left.
  virtual void dropPrimaryGeneration(KOVActiveDB generation) = 0;
  virtual void dropUpdateGeneration(KOVActiveDB generation) = 0;
  virtual void dropFeatureGeneration(KOVActiveDB /*generation*/) {}

  const KOVIndexInfo& get_info() const { return info_; }
  KOVLingServices* get_ls() const { return lingServices_; }

  // Removes the named files, and goes on after a failure. 0, or the errno value of the first one.
  static int eraseFiles(const KOVLocation& directory, Names names);
  // Removes every file whose name starts with "orn" and is not in `keep`, whoever it belongs to.
  // 0, or the errno value of the last failure.
  static int eraseWorkFiles(const KOVLocation& directory, Names keep);

 protected:
  explicit KOVIndexFileService(const KOVIndexInfo& info) : info_(info) {}
  KOVIndexFileService(const KOVIndexInfo& info, KOVLingServices& lingServices)
      : info_(info), lingServices_(&lingServices) {}

 private:
  KOVIndexInfo info_;
  KOVLingServices* lingServices_ = nullptr;
};

}  // namespace orn
