// The environment of a process.
#include "code/headers/admin/environment.h"

#include "code/headers/admin/index_catalog.h"
#include "code/headers/admin/index_module.h"
#include "platform/services/trace.h"

namespace orn {
namespace {

// Never destroyed with the statics: other threads may be using it while the process exits.
KOVQZEnvironment* processEnvironment = nullptr;

// This platform has no registry of running services to enter the process in.
void registerWithPlatform(const KOVRegEntry&) {}

}  // namespace

KOVQZEnvironment::KOVQZEnvironment(Private, const KOVLocation& location, const char* name)
    : settings_(location, name, true),
      catalog_(std::make_unique<KOVIndexCatalog>(*this, settings_)) {}

KOVQZEnvironment::~KOVQZEnvironment() = default;

KOVQZEnvironment& KOVQZEnvironment::instance(const KOVLocation& location) {
  KOVTrace::init();
  return instance(location, kSettingsFileName);
}

KOVQZEnvironment& KOVQZEnvironment::instance(const KOVLocation& location, const char* name) {
  if (!processEnvironment) {
    processEnvironment = std::make_unique<KOVQZEnvironment>(Private(), location, name).release();
  }
  return *processEnvironment;
}

void KOVQZEnvironment::deleteInstance() {
  KOVTrace::deinit();
  const std::unique_ptr<KOVQZEnvironment> ended(std::exchange(processEnvironment, nullptr));
}

void KOVQZEnvironment::init() {
  if (initialized_) return;
  settings_.init();
  if (const WordIndexModule* module = indexModules().word) {
    lingServices_ =
        module->makeLingServices(settings_.get_nlpsPath(), settings_.get_defaultLanguage());
  }
  catalog_->init();
  registered_ = false;
  initialized_ = true;
}

void KOVQZEnvironment::get_masterVersion(std::int16_t& version, std::int16_t& release) const {
  const KOVShMtHeaderEntry& header = catalog_->get_tables().masterBase.get_header();
  version = header.get_version();
  release = header.get_release();
}

void KOVQZEnvironment::listIndexes(KOVIndexList& list) const { catalog_->listIndexes(list); }

void KOVQZEnvironment::doExitHandling() { catalog_->doExitHandling(); }

void KOVQZEnvironment::reg(const char* name, std::size_t nameLength, const char* value,
                           std::size_t valueLength) {
  registerWithPlatform({std::string(name, nameLength), std::string(value, valueLength)});
  registered_ = true;
}

}  // namespace orn
