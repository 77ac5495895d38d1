// ornbench: runs all measurements and prints their table. It fails when an engine does or when an
// answer is not plausible, and never because of a time.
#include <cstdio>

#include "bench/comparison.h"
#include "bench/scaling.h"

namespace orn::bench {
namespace {

using namespace std::chrono_literals;

constexpr Effort kFullEffort{.queries = 200, .rounds = 5, .builds = 3, .loadTime = 1s};
constexpr Effort kSampleEffort{.queries = 50, .rounds = 1, .builds = 1, .loadTime = 100ms};

void run(const std::string& corpora, const std::string& folder, const Effort& effort) {
  const Corpus dictionary(corpora, "dictionary");
  const Corpus kernel(corpora, "kernel");
  Session session(folder, effort);
  compareEngines(session, dictionary, /*mustOutrunXapian=*/true);
  compareEngines(session, kernel, /*mustOutrunXapian=*/false);
  measureScaling(session, dictionary);
  session.table.print();
}

}  // namespace
}  // namespace orn::bench

int main(int argc, char** argv) {
  using namespace orn::bench;
  const bool sample = argc == 4 && std::string_view(argv[3]) == "--sample";
  if (argc != 3 && !sample) {
    std::fputs("usage: ornbench CORPORA EMPTY-FOLDER [--sample]   (run by bench/run)\n", stderr);
    return 2;
  }
  try {
    run(argv[1], argv[2], sample ? kSampleEffort : kFullEffort);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ornbench: %s\n", error.what());
    return 1;
  }
}
