// The log of an instance, which takes the output of its daemon, server and background programs.
#pragma once

#include <cstdio>

#include "code/headers/admin/instance_layout.h"
#include "platform/os/process.h"
#include "platform/services/time.h"
#include "platform/services/values.h"

namespace orn {

// A log that cannot be opened is no reason not to work: the output then stays where it was.
inline void sendOutputToLog(const KOVLocation& instance) {
  (void)os::redirectOutput(instance + kLogFileName);
}

inline void logLine(const char* program, const std::string& text) {
  std::fprintf(stderr, "%s %s[%d]: %s\n", KOVTime::now().text().c_str(), program,
               osCurrentProcessId(), text.c_str());
}

}  // namespace orn
