// What nearly every test needs: a directory, files, literal bytes, and expected errors.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/bytes.h"
#include "platform/services/values.h"

namespace orn::test {

// A fresh directory that goes, with all it holds, at the end of the scope.
class TempDirectory {
 public:
  TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  ~TempDirectory();

  const std::string& path() const { return path_; }  // ends with '/'
  KOVLocation location() const { return KOVLocation(path_); }
  std::string operator/(std::string_view name) const { return path_ + std::string(name); }

 private:
  std::string path_;
};

// Both throw when they fail. Writing makes the missing directories.
Bytes readFile(const std::string& path);
void writeFile(const std::string& path, ByteView content);
inline void writeFile(const std::string& path, std::string_view text) {
  writeFile(path, asBytes(text));
}
std::vector<std::string> filesIn(const std::string& directory);  // sorted names

// Literal bytes: hex("00 08 003C C1 'abc'"). Blanks are ignored; quoted text stands for itself.
Bytes hex(std::string_view digits);
inline Bytes copyOf(ByteView bytes) { return {bytes.begin(), bytes.end()}; }

// The code that `action` raises, or 0.
int errorOf(const std::function<void()>& action);
// The whole text of the error that the action raises, such as "... (1007)"; empty for none.
std::string raisedText(const std::function<void()>& action);
#define EXPECT_RAISES(statement, code) \
  EXPECT_EQ(::orn::test::errorOf([&] { statement; }), static_cast<int>(code)) << #statement

// Sets an environment variable for a scope: ScopedVariable scale("ORN_TIME_SCALE", "0.001").
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value);
  ScopedVariable(const ScopedVariable&) = delete;
  ~ScopedVariable();

 private:
  const char* name_;
  std::optional<std::string> before_;
};

// Whether the long tests are to run in their full form, as `./check --long` asks.
bool longForm();

// Waits for something that is about to happen, up to a minute of real time.
[[nodiscard]] bool eventually(const std::function<bool()>& condition);

}  // namespace orn::test
