// The door through which every request enters.
#pragma once

#include <cstdint>

namespace orn {

class KOVDsBuffer;
class KOVQZEnvironment;
struct ComABlockS;

// Reads the envelope, runs the command that it names, and returns that command's return code.
// No name, or an unknown one, is 116. Catches nothing, and leaves the reply's final segment in
// `out` for the caller to send.
std::uint16_t KOVRequestControl(KOVDsBuffer& in, KOVDsBuffer& out, KOVQZEnvironment& environment,
                                ComABlockS* block);

}  // namespace orn
