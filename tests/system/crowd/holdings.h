// What a server and its instance hold on to, for a test to compare before and after.
#pragma once

#include <string>
#include <vector>

#include "tests/support/instance.h"

namespace orn::test {

// What the descriptors of a process stand for, sorted. A removed file ends with " (deleted)".
std::vector<std::string> descriptorsOf(int pid);

// The resident memory that is the process's alone.
long privateKilobytesOf(int pid);

// Whether that memory tells of a leak: a sanitizer holds freed memory back, and keeps a growing
// history of its own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kMemoryIsTelling = false;
#else
inline constexpr bool kMemoryIsTelling = true;
#endif

std::vector<OsClProcess> backgroundProgramsOf(const TestInstance& instance, std::string_view index);

// No pid row, no use of a cached index, no reader of a generation, and no mutex held.
void expectNothingInUse(const TestInstance& instance);

}  // namespace orn::test
