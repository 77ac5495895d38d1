// What error inserts call the index types.
#pragma once

#include <string_view>

#include "code/headers/admin/index_types.h"

namespace orn {

// Empty for a type that has no name.
constexpr std::string_view indexTypeName(KOVIndexType type) {
  switch (type) {
    case kLinguisticIndex:
      return "KOV_LING";
    case kDualIndex:
      return "KOV_DUAL";
    case kPreciseIndex:
      return "KOV_PREC";
    case kFeatureIndex:
      return "KOV_CFT";
    case kNgramIndex:
      return "KOV_VRD";
    case kCaseNgramIndex:
      return "KOV_VRDC";
    default:
      return "";
  }
}

}  // namespace orn
