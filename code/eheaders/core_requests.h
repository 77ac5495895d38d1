// The one entry through which the engine takes core requests.
//
//   SIGN, SOFF   begin and end a session
//   ACCS, LEAV   access an index and leave it
//   GETL, PURQ   page the result of a query, and release it
//   GLAD         turn document numbers into external ids
//   QUER, QUEF, GETW, GETX, GETY, GDOC   handled by the word index module
#pragma once

#include <cstdint>
#include <string_view>

#include "code/eheaders/request_area.h"
#include "code/eheaders/system_control_block.h"
#include "platform/services/request_parameters.h"

namespace orn {

// Runs the request whose code stands in `area`, and returns the area's return code. `caller` is
// "(", 8 characters of user node, ",", 8 of user name, and ")". A handler finds the area and the
// parameters in the control block, which keeps pointing at the area afterwards.
std::int32_t g_drf_interface(SystemCtlBlk& scb, std::string_view caller, RequestArea& area,
                             const ReqParms& parameters);

}  // namespace orn
