// The handle on one catalogued index, for the time of one search, command or background function.
#pragma once

#include <cstdint>
#include <memory>

#include "code/headers/admin/index_types.h"
#include "code/headers/admin/process_type.h"
#include "code/template/ref_count_link.h"
#include "platform/services/values.h"

namespace orn {

class KOVDocumentModel;
class KOVIndexCatalogEntryProxy;
class KOVQZEnvironment;
class KOVSearchCtr;

// A handle belongs to the task that made it, which counts as a user of the index while it lives.
class KOVSrchIndex : public RefCounted {
 public:
  static constexpr std::int32_t kSuspended = 113;  // a reason of isAvailable

  // Raises 1017 for an unknown index and 1015 when too many are in use. A suspended index gives a
  // handle too; it has no document model, and whatever reads the admin record raises 1040.
  KOVSrchIndex(KOVQZEnvironment& environment, const KOVIndexID& id, KOV_PROCESS_TYPE type);
  KOVSrchIndex(const KOVSrchIndex&) = delete;
  KOVSrchIndex& operator=(const KOVSrchIndex&) = delete;
  virtual ~KOVSrchIndex();

  KOVQZEnvironment* get_QZE() const { return environment_; }
  KOVIndexCatalogEntryProxy* get_pCEP() const { return proxy_.get(); }
  const KOVIndexID& get_indexID() const { return id_; }
  // Null unless the index was created with one.
  KOVDocumentModel* get_documentModel() const { return model_.get(); }

  const KOVLocation& getDataDirectory() const;
  const KOVLocation& getWorkDirectory() const;
  KOVIndexType getIndexType() const;
  // The engine's index number: the place in the master cache, from 1.
  std::uint16_t getPosition() const;
  void getLibraryInfo(KOVLibraryInfo& info) const;
  KOVSearchCtr& getSearchController() const;
  bool testIndexFlag(int bit) const;

  // Whether the index may be searched now. Only if not, `reason` is set: to kSuspended, or to the
  // code with which the search controller refuses.
  bool isAvailable(std::int32_t& reason) const;

 private:
  void loadDocumentModel();
  KOVIndexCatalogEntryProxy& unlessSuspended() const;

  std::unique_ptr<KOVIndexCatalogEntryProxy> proxy_;
  KOVQZEnvironment* environment_;
  std::unique_ptr<KOVDocumentModel> model_;
  KOVIndexID id_;
  std::int32_t status_ = 0;
};

}  // namespace orn
