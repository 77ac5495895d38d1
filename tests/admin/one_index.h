// The fixture of the controller tests: a running instance with one open index.
#pragma once

#include <gmock/gmock.h>

#include <ostream>

#include "code/headers/admin/admin_file.h"
#include "code/headers/admin/element_handler.h"
#include "code/headers/admin/update_controller.h"
#include "tests/support/instance.h"

namespace orn {

inline void PrintTo(const GenerationSelectors& selectors, std::ostream* out) {
  *out << +selectors.primary << ' ' << +selectors.secondary << ' ' << +selectors.feature;
}

namespace test {

class OneIndex : public testing::Test {
 protected:
  using Proxy = KOVIndexCatalogEntryProxy;
  static constexpr char kName[] = "BOOKS";

  explicit OneIndex(const IndexModules& modules = testModules()) : instance_({}, modules) {
    instance_.createIndex(kName);
    index_ = open();
    committed();  // attaches, while the daemon has all its time to answer
    instance_.fileServiceCalls();
  }

  std::unique_ptr<Proxy> open() const { return instance_.open(kName); }

  // A handler beside the proxy's own, for tests that reach below the controllers.
  std::unique_ptr<KOVAtElementHandler> newHandler() const {
    KOVShTablesContainer& tables = instance_.tables();
    const int position = index_->get_position();
    auto handler = std::make_unique<KOVAtElementHandler>(
        tables.adminTable, tables.masterBase, KOVMtEntryAccess::get_entry(position), position - 1);
    handler->accessEvenIfSuspended();
    return handler;
  }

  KOVAtIndexInfo committed() const { return newHandler()->get_committedInfo(); }
  GenerationSelectors selectors() const { return committed().get_selectors(); }
  KOVAtIndexInfo onDisk() const {
    KOVShAtEntry entry;
    newHandler()->read(entry);
    return entry.get_committedInfo();
  }
  std::string adminFile() const { return index_->get_dataPath() + kAdminFileName; }
  bool isHeld(KOV_AT_SEM_MUTEX mutex) const {
    return newHandler()->get_semHandler().isRunning(mutex);
  }

  void change(const std::function<void(KOVAtIndexInfo&)>& edit) const {
    const auto handler = newHandler();
    KOVLockGuard element(*handler, kPropagate);
    handler->begin();
    edit(handler->get_workingInfo());
    handler->commit();
  }
  void setSelectors(GenerationSelectors selectors) const {
    change([&](KOVAtIndexInfo& info) { info.set_selectors(selectors); });
  }
  void setStatus(KOVMtIndexStatus status) const {
    KOVMtEntryAccess::get_entry(index_->get_position()).set_indexStatus(status);
  }

  // A whole update or reorganisation that leaves so many documents.
  static void run(SwitchingCtr& writer, std::uint32_t primary = 1, std::uint32_t secondary = 0) {
    writer.start();
    writer.set_documentCounts(primary, secondary);
    writer.stop();
  }

  TestInstance instance_;
  std::unique_ptr<Proxy> index_;
};

}  // namespace test
}  // namespace orn
