// The entry points for libFuzzer. usage: fuzzer --target=NAME [OPTION...] CORPUS | INPUT...
//
// The target's seeds are written into the corpus directory first.
#include "platform/os/file.h"
#include "tests/fuzz/target.h"

namespace {

using namespace orn;

test::FuzzTarget* target = nullptr;

void writeSeeds(const std::string& corpus) {
  int number = 0;
  for (const Bytes& seed : target->seeds()) {
    test::writeFile(corpus + "/seed-" + std::to_string(++number), seed);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const std::vector<std::string> arguments(*argv, *argv + *argc);
  for (const auto& [name, make] : test::kFuzzTargets) {
    if (arguments.size() < 3 || arguments[1] != std::string("--target=") + name) continue;
    target = make().release();
    std::atexit([] { delete target; });
    if (os::isDirectory(arguments.back())) writeSeeds(arguments.back());
    return 0;
  }
  std::fputs("usage: fuzzer --target=NAME [OPTION...] CORPUS | INPUT...\n", stderr);
  std::exit(2);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  target->run({data, size});
  return 0;
}
