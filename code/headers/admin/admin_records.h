// The admin record of an index: its active generations, its counts and the state of its functions.
#pragma once

#include "code/headers/admin/function_records.h"
#include "code/headers/admin/index_types.h"

namespace orn {

// Everything that has a record of its own in the admin record.
enum class IndexFunction {
  Search,
  Queue,
  Update,
  Reorg,
  CleanUp,  // also the clearing of the index
  AutoMachine,
  PeriodicCleanUp,
  PeriodicReorg,
  PeriodicUpdateGID,
  PeriodicUpdate,
};

// The three selectors of an index, which always change together.
struct GenerationSelectors {
  KOVActiveDB primary = kNoGeneration;
  KOVActiveDB secondary = kNoGeneration;
  KOVActiveDB feature = kNoGeneration;

  bool operator==(const GenerationSelectors&) const = default;
};

class KOVAtIndexInfo {
 public:
  void init();

  KOVActiveDB get_primary() const { return _primary; }
  KOVActiveDB get_secondary() const { return _secondary; }
  KOVActiveDB get_feature() const { return _feature; }
  GenerationSelectors get_selectors() const { return {_primary, _secondary, _feature}; }
  void set_primary(KOVActiveDB generation) { _primary = generation; }
  void set_secondary(KOVActiveDB generation) { _secondary = generation; }
  void set_feature(KOVActiveDB generation) { _feature = generation; }
  void set_selectors(GenerationSelectors selectors);

  std::uint32_t get_docErrorCount() const { return _docErrorCount; }
  std::uint32_t get_primaryDocCount() const { return _primaryDocCount; }
  std::uint32_t get_secondaryDocCount() const { return _secondaryDocCount; }
  void set_docErrorCount(std::uint32_t count) { _docErrorCount = count; }
  void set_primaryDocCount(std::uint32_t count) { _primaryDocCount = count; }
  void set_secondaryDocCount(std::uint32_t count) { _secondaryDocCount = count; }

  KOVIndexType get_indexType() const { return _type; }
  std::uint16_t get_indexFlags() const { return _indexFlags; }
  Ccsid get_ccsid() const { return _ccsid; }
  const KOVLibraryService& get_serverLS() const { return serverService_; }
  const KOVLibraryService& get_clientLS() const { return clientService_; }
  void set_indexType(KOVIndexType type) { _type = type; }
  void set_indexFlags(std::uint16_t flags) { _indexFlags = flags; }
  void set_ccsid(Ccsid ccsid) { _ccsid = ccsid; }
  void set_serverLS(const KOVLibraryService& service) { serverService_ = service; }
  void set_clientLS(const KOVLibraryService& service) { clientService_ = service; }

  const KOVAtCtr& record(IndexFunction function) const;
  KOVAtCtr& record(IndexFunction function);
  // The records that hold more than a run state.
  const KOVAtUCtr& get_update() const { return update_; }
  KOVAtUCtr& get_update() { return update_; }
  const KOVAtQCtr& get_queue() const { return queue_; }
  KOVAtQCtr& get_queue() { return queue_; }
  const KOVAtAutoMachine& get_auto() const { return auto_; }
  KOVAtAutoMachine& get_auto() { return auto_; }

  void write(KOVMediaInterface& media) const;
  void read(KOVMediaInterface& media);

 private:
  KOVActiveDB _primary = kNoGeneration;
  KOVActiveDB _secondary = kNoGeneration;
  KOVActiveDB _feature = kNoGeneration;
  KOVIndexType _type = kDefaultIndexType;
  std::uint16_t _indexFlags = 0;
  Ccsid _ccsid = kSystemCcsid;
  std::uint32_t _docErrorCount = 0;
  std::uint32_t _primaryDocCount = 0;
  std::uint32_t _secondaryDocCount = 0;
  KOVLibraryService serverService_;
  KOVLibraryService clientService_;
  KOVAtUCtr update_;
  KOVAtCtr cleanUp_;
  KOVAtCtr search_;
  KOVAtCtr reorg_;
  KOVAtQCtr queue_;
  KOVAtAutoMachine auto_;
};

}  // namespace orn
