/*
 * Gives tests scratch directories, whole-file access, byte literals and errors turned into plain
 * values. A helper that cannot do its work throws, so a broken setup ends the test rather than
 * passing for a result. Directories and environment variables are tied to a scope, and their
 * destructors put the surroundings back.
 */
#include "tests/support/basics.h"

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/os/file.h"
#include "platform/os/shared_key.h"

namespace orn::test {

namespace fs = std::filesystem;

TempDirectory::TempDirectory() : path_(fs::canonical(fs::temp_directory_path()) / "orn-XXXXXX") {
  // mkdtemp replaces the six X in place and needs them at the very end, so the slash can only be
  // added afterwards.
  if (!mkdtemp(path_.data())) throw std::runtime_error("cannot make " + path_);
  path_ += '/';
}

TempDirectory::~TempDirectory() {
  std::error_code ignored;
  // The overload with an error code reports a failed removal there; a throw from a destructor
  // would end the program.
  fs::remove_all(path_, ignored);
  os::removeAbandonedSharedObjects();
}

Bytes readFile(const std::string& path) {
  std::string content;
  if (os::readWholeFile(path, content) != 0) throw std::runtime_error("cannot read " + path);
  return copyOf(asBytes(content));
}

void writeFile(const std::string& path, ByteView content) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream file(path, std::ios::binary);
  // The flush brings a late error, such as a full disk, into the stream state while it can still
  // be tested; the destructor would swallow it.
  if (!(file << asText(content) << std::flush)) throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> filesIn(const std::string& directory) {
  std::vector<std::string> names;
  if (os::listDirectory(directory, names) != 0) throw std::runtime_error("no " + directory);
  return names;
}

Bytes hex(std::string_view digits) {
  Bytes bytes;
  while (!digits.empty()) {
    std::size_t used = 1;
    if (digits[0] == '\'') {
      // For 'abc' the closing quote is at 4, so the text is the 3 characters from 1, and used
      // becomes 5 to skip both quotes.
      const std::string_view text = digits.substr(1, digits.find('\'', 1) - 1);
      appendBytes(bytes, asBytes(text));
      used = text.size() + 2;
    } else if (!std::isspace(digits[0])) {
      // Takes two characters at a time: "C1" gives one byte, while "C " uses only one character
      // and is refused below. A character that is no hex digit makes stoi itself throw.
      bytes.push_back(std::stoi(std::string(digits.substr(0, 2)), &used, 16));
      if (used != 2) throw std::invalid_argument("half a byte at " + std::string(digits));
    }
    digits = digits.substr(used);
  }
  return bytes;
}

// Only a KOVException is turned into a code; any other exception passes through to the test.
int errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const KOVException& error) {
    return error.getServerRC();
  }
  return 0;
}

std::string raisedText(const std::function<void()>& action) {
  try {
    action();
  } catch (const KOVException& error) {
    return error.what();
  }
  return "";
}

ScopedVariable::ScopedVariable(const char* name, const std::string& value) : name_(name) {
  // Copies the old value, because the text getenv points to may change with the setenv that
  // follows. An empty before_ means the variable was not set, and the destructor then removes it.
  if (const char* before = getenv(name)) before_ = before;
  setenv(name, value.c_str(), 1);
}

ScopedVariable::~ScopedVariable() {
  before_ ? setenv(name_, before_->c_str(), 1) : unsetenv(name_);
}

bool longForm() { return getenv("ORN_LONG_TESTS") != nullptr; }

bool eventually(const std::function<bool()>& condition) {
  using namespace std::chrono;
  const auto end = steady_clock::now() + 1min;
  // The condition is tested before the clock, so it runs at least once and a late success still
  // counts.
  while (!condition()) {
    if (steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

}  // namespace orn::test
