// The engine base class.
#include "code/eheaders/engine.h"
#include "code/eheaders/logical_files.h"
#include "platform/documents/document_model.h"

namespace orn {
namespace {

// One engine's requests go out in pairs: signing on and accessing, later leaving and signing off.
// Each sets its code in the request area and passes through g_drf_interface with the parameters
// prepared just before. init has to come first, because it stores the index id and generations
// that the parameters are made from and fills the control block.
constexpr std::string_view kCallerNames = "(USERNODE,USERNAME)";

}  // namespace

KOVEngine::KOVEngine()
    : requestArea_(newRequestArea(RequestArea::kUsualSize)), parameters_(ReqParms::Create()) {}

KOVEngine::~KOVEngine() = default;

SystemCtlBlk& KOVEngine::init(KOVActiveDB primary, KOVActiveDB update, KOVIndexType type,
                              const KOVIndexID& id, std::uint16_t number, KOVDocumentModel* model) {
  indexID_ = id;
  indexType_ = type;
  primary_ = primary;
  update_ = update;
  // The constructor does not test the area it asked for; a missing one is raised here, before any
  // request can use it.
  if (!requestArea_) raise(Error::EngineInit);

  controlBlock_.indexName = id.view();
  controlBlock_.indexNumber = number;
  controlBlock_.documentModel = model;
  // Without a document model the index counts as one section, so bufferCount is never zero for
  // want of a model.
  controlBlock_.sectionCount = model != nullptr ? model->getNumSections() : 1;
  controlBlock_.bufferCount = SystemCtlBlk::kBuffersPerSection * controlBlock_.sectionCount;
  return controlBlock_;
}

void KOVEngine::signOnAndAccess(const KOVAccessMode& mode) {
  parameters_->clear();
  requestOrRaise("SIGN", Error::EngineSignOn);

  parameters_->init4DataBaseAccess(mode, indexID_, primary_, update_);
  g_ftab_create(controlBlock_, indexNumber());
  requestOrRaise("ACCS", Error::EngineAccess);
}

void KOVEngine::signOffAndLeave() {
  // The handler of "LEAV" compares this text with the name of the accessed index.
  parameters_->set(indexID_.view());
  requestOrRaise("LEAV", Error::EngineLeave);

  parameters_->clear();
  requestOrRaise("SOFF", Error::EngineSignOff);
  g_ftab_delete(controlBlock_);
}

std::int32_t KOVEngine::request(std::string_view code, const ReqParms& parameters) {
  requestArea_->setCode(code);
  return g_drf_interface(controlBlock_, kCallerNames, *requestArea_, parameters);
}

void KOVEngine::requestOrRaise(std::string_view code, ErrorAt error) {
  // Any return code other than zero is raised, whatever its severity.
  if (request(code, *parameters_) != 0) raise(error, indexID_, requestArea_->messageId());
}

}  // namespace orn
