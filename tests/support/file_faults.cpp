#include "tests/support/file_faults.h"

#include <cerrno>
#include <string>

namespace orn::test {
namespace {

const FileFaults::Decide* active = nullptr;

}  // namespace

FileFaults::FileFaults(Decide decide) : decide_(std::move(decide)) { active = &decide_; }

FileFaults::FileFaults(os::FileOperation failing, std::string_view suffix)
    : FileFaults([failing, suffix = std::string(suffix)](auto operation, std::string_view path) {
        return operation == failing && path.ends_with(suffix) ? EIO : 0;
      }) {}

FileFaults::~FileFaults() { active = nullptr; }

}  // namespace orn::test

int orn::os::ornFileSeam(FileOperation operation, const char* path, const char* target) {
  return test::active ? (*test::active)(operation, target ? target : path) : 0;
}
