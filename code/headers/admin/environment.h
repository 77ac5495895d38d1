// The one object through which a process uses an instance.
#pragma once

#include <memory>
#include <string>

#include "code/headers/admin/settings.h"
#include "code/headers/runtime/exit_handling.h"

namespace orn {

class KOVIndexCatalog;
class KOVIndexList;
class KOVLingServices;

struct KOVRegEntry {
  std::string name;
  std::string value;
};

// `instance`, `init` and `deleteInstance` are called by one thread, while no other uses the
// environment. The index modules are registered before `init`.
class KOVQZEnvironment final : public ExitHandling {
 public:
  // The first call makes the environment; later ones return it, whatever their arguments. The form
  // without the name of a settings file also starts the trace.
  static KOVQZEnvironment& instance(const KOVLocation& location);
  static KOVQZEnvironment& instance(const KOVLocation& location, const char* name);
  // Ends the trace and detaches from the instance.
  static void deleteInstance();

  // Reads the settings (1000, 1116, 1117) and attaches to the instance (1100 when it is not
  // running). May be tried again after a failure; does nothing after a success.
  void init();

  const KOVSettings& get_settings() const { return settings_; }
  const KOVLocation& get_location() const { return settings_.get_location(); }
  KOVIndexCatalog& get_catalog() const { return *catalog_; }
  // Null in a program without the word module.
  KOVLingServices* get_lingServices() const { return lingServices_.get(); }

  void get_masterVersion(std::int16_t& version, std::int16_t& release) const;
  void listIndexes(KOVIndexList& list) const;
  void doExitHandling() override;

  // Registration has no effect on this platform beyond the flag.
  void reg(const char* name, std::size_t nameLength, const char* value, std::size_t valueLength);
  void dereg() { registered_ = false; }
  bool registered() const { return registered_; }

 private:
  struct Private {};

 public:
  KOVQZEnvironment(Private, const KOVLocation& location, const char* name);
  ~KOVQZEnvironment();

 private:
  KOVSettings settings_;
  std::unique_ptr<KOVIndexCatalog> catalog_;
  std::unique_ptr<KOVLingServices> lingServices_;
  bool registered_ = false;
  bool initialized_ = false;
};

}  // namespace orn
