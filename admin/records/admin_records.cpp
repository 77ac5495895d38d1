// The admin record of an index, and its order on a medium.
#include "code/headers/admin/admin_records.h"

#include <utility>

namespace orn {

void KOVAtIndexInfo::init() {
  set_selectors({});
  _type = kDefaultIndexType;
  _indexFlags = 0;
  _ccsid = kSystemCcsid;
  _docErrorCount = 0;
  _primaryDocCount = 0;
  _secondaryDocCount = 0;
  serverService_ = {};
  clientService_ = {};
  update_.init();
  cleanUp_.init();
  search_.init();
  reorg_.init();
  queue_.init();
  auto_.init();
}

void KOVAtIndexInfo::set_selectors(GenerationSelectors selectors) {
  _primary = selectors.primary;
  _secondary = selectors.secondary;
  _feature = selectors.feature;
}

const KOVAtCtr& KOVAtIndexInfo::record(IndexFunction function) const {
  switch (function) {
    case IndexFunction::Search:
      return search_;
    case IndexFunction::Queue:
      return queue_;
    case IndexFunction::Update:
      return update_;
    case IndexFunction::Reorg:
      return reorg_;
    case IndexFunction::CleanUp:
      return cleanUp_;
    case IndexFunction::AutoMachine:
      return auto_.machine;
    case IndexFunction::PeriodicCleanUp:
      return auto_.cleanUp;
    case IndexFunction::PeriodicReorg:
      return auto_.reorg;
    case IndexFunction::PeriodicUpdateGID:
      return auto_.updateGID;
    case IndexFunction::PeriodicUpdate:
      break;
  }
  return auto_.update;
}

KOVAtCtr& KOVAtIndexInfo::record(IndexFunction function) {
  return const_cast<KOVAtCtr&>(std::as_const(*this).record(function));
}

// Eight 32-bit words, the function records, and the two library services:
//
//   primary, secondary and feature selector
//   error count, primary and secondary document count
//   type in the low byte, flags in the high half
//   CCSID
//   reorganisation, update, search, clean-up, queue, automatic machine
//   server service, client service
namespace {
constexpr int kFlagsShift = 16;
}

void KOVAtIndexInfo::write(KOVMediaInterface& media) const {
  media.put<std::int32_t>(_primary);
  media.put<std::int32_t>(_secondary);
  media.put<std::int32_t>(_feature);
  media.put(_docErrorCount);
  media.put(_primaryDocCount);
  media.put(_secondaryDocCount);
  media.put<std::uint32_t>(_type | std::uint32_t{_indexFlags} << kFlagsShift);
  media.put<std::int32_t>(_ccsid);
  reorg_.write(media);
  update_.write(media);
  search_.write(media);
  cleanUp_.write(media);
  queue_.write(media);
  auto_.write(media);
  serverService_.write(media);
  clientService_.write(media);
}

void KOVAtIndexInfo::read(KOVMediaInterface& media) {
  _primary = static_cast<KOVActiveDB>(media.get<std::int32_t>());
  _secondary = static_cast<KOVActiveDB>(media.get<std::int32_t>());
  _feature = static_cast<KOVActiveDB>(media.get<std::int32_t>());
  media.get(_docErrorCount);
  media.get(_primaryDocCount);
  media.get(_secondaryDocCount);
  const auto typeAndFlags = media.get<std::uint32_t>();
  _type = static_cast<KOVIndexType>(typeAndFlags);
  _indexFlags = static_cast<std::uint16_t>(typeAndFlags >> kFlagsShift);
  _ccsid = static_cast<Ccsid>(media.get<std::int32_t>());
  reorg_.read(media);
  update_.read(media);
  search_.read(media);
  cleanUp_.read(media);
  queue_.read(media);
  auto_.read(media);
  serverService_.read(media);
  clientService_.read(media);

  // Selectors choose files to read and to erase, so a damaged one must not get in.
  if (_primary > kGeneration2 || _secondary > kGeneration2 || _feature > kGeneration2) {
    media.setFail();
  }
}

}  // namespace orn
