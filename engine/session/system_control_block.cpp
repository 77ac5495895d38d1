// The beginning and the end of the engine's control blocks.
#include "code/eheaders/system_control_block.h"

#include "code/eheaders/access_record.h"
#include "code/eheaders/session_control_block.h"
#include "engine/session/logical_file_table.h"
#include "engine/session/session_pools.h"

namespace orn {

SystemCtlBlk::SystemCtlBlk() = default;
SystemCtlBlk::~SystemCtlBlk() = default;

KOVSESCB::KOVSESCB(std::string_view node, std::string_view name)
    : userNode(node), userName(name), pools(std::make_unique<SessionPools>()) {}
KOVSESCB::~KOVSESCB() = default;

}  // namespace orn
