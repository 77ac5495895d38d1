// Results go to standard output; errors, remarks and signs of life to standard error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

namespace orn::cli {

// Each writes one line. On a terminal, control characters are shown as '?'.
void say(std::string_view line);
void remark(std::string_view line);
void complain(std::string_view line);  // after "orn: "
// A line of a table of names and values; none for an empty value.
void sayField(std::string_view name, std::string_view value);

// A name of a file or a document, fit for a line of its own. One that holds a control character,
// such as a line feed, or that begins with a double quote, is put between double quotes, with C
// escapes for those characters, the quote and the backslash; every other name stays as it is. So
// no name takes two lines, and no two names look alike.
std::string quotedName(std::string_view name);

// "1 document", "2 documents"
std::string counted(std::uint64_t count, std::string_view noun);

// Shows on a terminal, for as long as it exists, what is going on and for how many seconds.
class Progress {
 public:
  explicit Progress(std::string activity);

 private:
  std::jthread ticker_;
};

template <typename Action>
auto withProgress(std::string activity, Action action) {
  const Progress progress(std::move(activity));
  return action();
}

}  // namespace orn::cli
