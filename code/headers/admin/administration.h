// The administration view of one index, for commands that report or change its state.
#pragma once

#include <memory>
#include <vector>

#include "code/headers/admin/entry_proxy.h"
#include "code/headers/admin/function_status.h"

namespace orn {

// A command calls `init` and `refresh`, and reads the snapshot. To change a function it calls
// `enable`, `disable` or `resetError` on its status, and then `set`.
//
// The index is in use only during a call, or after one that raised until the view goes. Whatever
// opens the index raises 1015 when the master cache is full and 1017 when there is no such index.
class KOVAdministration {
 public:
  KOVAdministration(KOVQZEnvironment& environment, const KOVIndexID& id);
  KOVAdministration(const KOVAdministration&) = delete;
  KOVAdministration& operator=(const KOVAdministration&) = delete;

  void init();
  // Takes a new snapshot, after clearing the marks of dead runs unless the index is suspended.
  void refresh();
  // Commits what was changed through the statuses; every other field stays as the index has it.
  void set();

  const KOVIndexInfo& get_indexInfo() const { return indexInfo_; }
  const KOVLibraryInfo& get_libraryInfo() const { return libraryInfo_; }
  // Null for a code that names no function.
  KOVFunctionStatus* get_functionStatus(KOVEnumFctCode code);
  std::int32_t get_qsize() const { return snapshot_.get_queue().get_qsize(); }
  std::uint32_t get_docErrorCount() const { return snapshot_.get_docErrorCount(); }
  void get_documentCounts(std::uint32_t& primary, std::uint32_t& secondary) const;
  void get_currentDB(KOVActiveDB& primary, KOVActiveDB& secondary) const;

  // These need neither `init` nor `refresh`.
  IndexState status();
  void suspend();
  void suspendReadOnly();
  void resume();

 private:
  KOVIndexCatalogEntryProxy& openIndex();
  void closeIndex() { proxy_.reset(); }
  void clearChanges();

  KOVQZEnvironment& environment_;
  KOVIndexID id_;
  std::unique_ptr<KOVIndexCatalogEntryProxy> proxy_;
  KOVAtIndexInfo snapshot_;
  std::vector<KOVFunctionStatus> statuses_;  // in the order of their codes
  KOVIndexInfo indexInfo_;
  KOVLibraryInfo libraryInfo_;
};

}  // namespace orn
