// Starting and stopping all the programs of an instance.
#pragma once

#include <cstdint>

#include "code/headers/admin/settings.h"

namespace orn {

// Both take settings that have been read. They wait for each other, work whatever was killed
// before, and return false when there was nothing to do.

// Brings up what is missing of daemon and server, and returns when requests are answered. A server
// that is started has that many tasks, or its own number for 0; one that runs already is kept.
bool startInstance(const KOVSettings& settings, std::uint32_t tasks = 0);
// Returns when server, background programs and daemon are gone.
bool stopInstance(const KOVSettings& settings);

// Whether the process that the instance's table of slots names as its server is alive, whether it
// answers or not. It does not wait for the server, nor take a lock.
bool serverRuns(const KOVLocation& instance);

}  // namespace orn
