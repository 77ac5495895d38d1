// The files that a new instance starts with.
#include "code/headers/admin/instance_layout.h"

#include "code/headers/admin/master_file.h"
#include "code/headers/admin/settings.h"
#include "platform/documents/document_model.h"
#include "platform/documents/input_table_format.h"

namespace orn {
namespace {

constexpr char kWorkDirectory[] = "work/";
constexpr char kResourceDirectory[] = "resources/";
constexpr std::uint16_t kTemplateCcsid = 1208;  // UTF-8

constexpr std::string_view kExampleModels =
    R"(; Document models. A model lists the sections that its documents mark as <name>...</name>.
; An index that is created with a document model gets a copy of this file.

[article]
sections = title, author, body
)";

constexpr std::string_view kTunableSettings = R"(DefaultLanguage = 6011

[Buffer]
BufferSegmentSize = 32000
BufferSegmentCount = 3

[Daemon]
; How many indexes the instance can hold.
MaxIndexEntries = 1000
; How many can be in use at once, plus one for the instance itself.
MaxMtEntries = 30
MaxBackgroundProcesses = 30
MaxForegroundProcesses = 30
)";

std::string settingsText(const KOVLocation& instance) {
  std::string text = "; The settings of this instance. They are read when it is started.\n\n";
  text += "[Instance]\n";
  text += "ORNDATASRV = " + instance.str() + '\n';
  text += "ORNWORKSRV = " + (instance + kWorkDirectory) + '\n';
  text += "ORNNLPSSRV = " + (instance + kResourceDirectory) + '\n';
  return text.append(kTunableSettings);
}

Bytes templateTable() {
  InputRule rule = assumedDefaultRule();
  rule.ccsid = kTemplateCcsid;
  return inputTableFile(inputRuleBytes(rule));
}

// Whether the file was missing.
bool supply(const std::string& path, ByteView content) {
  if (os::exists(path)) return false;
  if (os::replaceFile(path, content) != 0) raise(Error::FileWrite, path);
  return true;
}

}  // namespace

bool layOutInstance(const KOVLocation& directory) {
  // The shared objects are named after this path, so every process must spell it the same way.
  const KOVLocation instance(os::resolvedPath(directory.view()));
  if (directory.empty() || instance.view().find_first_of("\r\n") != std::string_view::npos) {
    raise(Error::BadRequest, directory);
  }
  // Other users may not even see the names in it. One that they own is not ours to close.
  KOVDirectoryService::create(instance);
  if (const int error = os::closeDirectoryToOthers(instance.str())) {
    if (error != EPERM) raise(Error::FileCreate, instance, os::errorText(error));
    raise(Error::FileCreate, instance, "it belongs to " + os::ownerOf(instance.str()));
  }
  KOVDirectoryService::create(KOVLocation(instance + kWorkDirectory));
  KOVDirectoryService::create(KOVLocation(instance + kResourceDirectory));

  KOVMtFile masterFile(instance, kMasterFileName);
  if (!masterFile.exists()) masterFile.create();
  supply(instance + kInputTableFileName, templateTable());
  supply(instance + kModelFileName, asBytes(kExampleModels));
  // Last, because it is what makes the directory an instance.
  return supply(instance + kSettingsFileName, asBytes(settingsText(instance)));
}

}  // namespace orn
