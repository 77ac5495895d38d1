// In which capacity a task uses an index.
#pragma once

#include <cstdint>

namespace orn {

// What the opener of an index says it is.
enum KOV_PROCESS_TYPE : std::uint8_t {
  KOV_FOREGROUND = 0,  // a task of a server
  KOV_BACKGROUND = 1,  // the background program; needs a place that its starter has reserved
};

// What a row of the pid table stands for.
enum KOV_PID_PROCESS_TYPE : std::uint8_t {
  KOV_PID_FOREGROUND = 0,
  KOV_PID_BACKGROUND = 1,
  KOV_PID_RESERVED = 2,  // a place kept for a background program that is being started
};

}  // namespace orn
