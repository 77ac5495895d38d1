// The bridge through which the object layers use the index store engine.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "code/eheaders/core_requests.h"
#include "code/headers/admin/index_types.h"

namespace orn {

// Owns one control block and brings its session to an index and back. Signing on and off may be
// repeated. An engine that is destroyed while signed on leaves nothing behind.
class KOVEngine {
 public:
  KOVEngine();
  // A copy is a fresh engine, and shares nothing with the other.
  KOVEngine(const KOVEngine&) : KOVEngine() {}
  KOVEngine& operator=(const KOVEngine&) = delete;
  virtual ~KOVEngine();

  // `number` is the 1-based position of the index in the master cache. The model may be null, and
  // stays the caller's. Raises 996 when there was no storage for the engine's blocks.
  virtual SystemCtlBlk& init(KOVActiveDB primary, KOVActiveDB update, KOVIndexType type,
                             const KOVIndexID& id, std::uint16_t number, KOVDocumentModel* model);

  // Raises 995 when "SIGN" fails. Raises 994 when "ACCS" does, and then stays signed on; the
  // request area names the message, which is "AC246" for an index without documents.
  void signOnAndAccess(const KOVAccessMode& mode);
  // Raises 992 or 993. Also removes the session's work files.
  void signOffAndLeave();

  // Sends one core request and returns its return code; the reply is in the request area.
  std::int32_t request(std::string_view code, const ReqParms& parameters);

  SystemCtlBlk& controlBlock() { return controlBlock_; }
  const SystemCtlBlk& controlBlock() const { return controlBlock_; }
  RequestArea& requestArea() { return *requestArea_; }
  KOVAbendHandler& abendHandler() { return abendHandler_; }

  const KOVIndexID& indexID() const { return indexID_; }
  KOVIndexType indexType() const { return indexType_; }
  KOVActiveDB primaryGeneration() const { return primary_; }
  KOVActiveDB updateGeneration() const { return update_; }
  std::uint16_t indexNumber() const { return controlBlock_.indexNumber; }

 private:
  void requestOrRaise(std::string_view code, ErrorAt error);

  KOVIndexID indexID_;
  KOVIndexType indexType_ = kDefaultIndexType;
  KOVActiveDB primary_ = kNoGeneration;
  KOVActiveDB update_ = kNoGeneration;

  std::unique_ptr<RequestArea> requestArea_;
  std::unique_ptr<ReqParms> parameters_;
  SystemCtlBlk controlBlock_;
  KOVAbendHandler abendHandler_;
};

}  // namespace orn
