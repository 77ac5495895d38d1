// The file service of both modules, whose only lasting files are the data sets.
#pragma once

#include "code/headers/indexing/index_file_service.h"
#include "modules/common/module_services.h"

namespace orn {

class DataSetFileService final : public KOVIndexFileService {
 public:
  DataSetFileService(const KOVIndexInfo& info, ModuleServices& services)
      : KOVIndexFileService(info, services), sessions_(services.sessions) {}

  // The first update makes the data sets.
  void createFiles() override {}
  void deleteFiles() override;
  void clearFiles(KOVActiveDB primary, KOVActiveDB update, KOVActiveDB feature) override;
  void dropPrimaryGeneration(KOVActiveDB generation) override;
  void dropUpdateGeneration(KOVActiveDB generation) override;

 private:
  void drop(char generation);

  KeptSessions& sessions_;
};

using KOVSBCSIndexFileService = DataSetFileService;
using KOVVRDIndexFileService = DataSetFileService;

}  // namespace orn
