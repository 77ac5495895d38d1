// The context that every engine function takes first.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/services/engine_services.h"

namespace orn {

struct ComABlockS;
struct CommonWorkArea;
struct KOVDBAR;
struct KOVSESCB;
class KOVDocumentModel;
class LogicalFileTable;
class ReqParms;
class RequestArea;

// What an index module keeps with a control block between its requests.
struct ModuleState {
  virtual ~ModuleState() = default;
};

// One control block serves one thread at a time; the engine takes no lock. When it ends it closes
// the data sets, removes the session's work files and frees all its storage.
struct SystemCtlBlk : EngineContext {
  static constexpr std::uint16_t kBuffersPerSection = 6;

  SystemCtlBlk();
  ~SystemCtlBlk();

  std::string_view eyeCatcher = "*SYSTEM CTL.BLK*";
  std::string_view userNode = "SYSTEM  ";
  std::string_view userName = "USER    ";
  std::string_view environmentName;  // "CMS" from the first request on

  // The index
  std::string indexName;
  std::uint16_t indexNumber = 0;  // the 1-based position of its entry in the master cache
  KOVDocumentModel* documentModel = nullptr;
  std::uint16_t sectionCount = 1;
  std::uint16_t bufferCount = kBuffersPerSection;  // read buffers of a data set
  char keySeparator = 0;                           // of the DEX maps; 0 for none
  std::uint32_t deletedDocuments = 0;              // as the DOX control record counts them
  std::uint32_t deletedDocumentsSum = 0;           // over all accesses to lists and maps only

  // The request that is running
  RequestArea* requestArea = nullptr;
  const ReqParms* parameters = nullptr;

  // The collection or reorganisation that is running; both lie in its allocation table
  CommonWorkArea* commonWorkArea = nullptr;
  ByteSpan reorgParameters;  // zeroed storage for the steps to share

  // Each of these may use the ones above it while it ends.
  std::unique_ptr<LogicalFileTable> fileTable;
  std::unique_ptr<KOVSESCB> session;      // from SIGN to SOFF
  std::unique_ptr<KOVDBAR> accessRecord;  // from ACCS to LEAV
  std::unique_ptr<ModuleState> moduleState;

  ComABlockS* communicationBlock = nullptr;  // for g_send_client
};

// The numbered anchors of a control block.
enum class Anchor {
  ControlBlock = 2,
  FileTable = 51,
  TraceTarget = 52,
  TraceObject = 53,
  IndexNumber = 61,
};

template <Anchor kAnchor>
auto* g_get_addr_of(SystemCtlBlk& scb) {
  if constexpr (kAnchor == Anchor::FileTable) {
    return &scb.fileTable;
  } else if constexpr (kAnchor == Anchor::TraceObject) {
    return &scb.traceObject;
  } else if constexpr (kAnchor == Anchor::IndexNumber) {
    return &scb.indexNumber;
  } else {
    return &scb;
  }
}

}  // namespace orn
