// Writing lines, and the sign of life on a terminal.
#include "programs/client/cli/output.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>

namespace orn::cli {
namespace {

using namespace std::chrono_literals;

// Width to which sayField pads a name, so that the values of a table line up.
constexpr std::size_t kNameColumn = 13;
constexpr auto kTick = 250ms;

// File names are not ours, and must not get to steer the terminal.
void writeLine(std::FILE* stream, bool isTerminal, std::string line) {
  // Bytes are compared as unsigned, so the parts of a UTF-8 character are not mistaken for control
  // characters. Tabs stay, because `list` separates its columns with them.
  const auto steers = [](unsigned char byte) { return byte < ' ' && byte != '\t'; };
  if (isTerminal) std::ranges::replace_if(line, steers, '?');
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stream);
}

bool isControl(unsigned char byte) { return byte < ' ' || byte == 0x7F; }

// Nobody notifies the condition variable: each wait ends after a quarter of a second, which draws
// the line again, or at once when a stop is requested. A short action therefore shows no line and
// is not held up. The seconds are cut, not rounded, so 1750 ms shows as 1 s.
void tick(const std::stop_token& stop, const std::string& activity) {
  std::mutex mutex;
  std::unique_lock lock(mutex);
  std::condition_variable_any never;
  for (auto elapsed = kTick;
       !never.wait_for(lock, stop, kTick, [&] { return stop.stop_requested(); });
       elapsed += kTick) {
    std::fprintf(stderr, "\r%s ... %ld s", activity.c_str(), static_cast<long>(elapsed / 1s));
  }
  // Goes back to the start of the line and erases it, so that the next message does not begin
  // behind leftovers.
  std::fputs("\r\033[K", stderr);
}

}  // namespace

void say(std::string_view line) {
  static const bool isTerminal = isatty(STDOUT_FILENO) != 0;
  writeLine(stdout, isTerminal, std::string(line));
}

void remark(std::string_view line) {
  // Standard output may be buffered. Flushing it first keeps the lines in order when both streams
  // go to the same place.
  std::fflush(stdout);
  writeLine(stderr, isatty(STDERR_FILENO) != 0, std::string(line));
}

void complain(std::string_view line) { remark(std::string("orn: ").append(line)); }

void sayField(std::string_view name, std::string_view value) {
  if (value.empty()) return;
  std::string line(name);
  // "index" is padded to 13 characters, while a name of 13 or more gets one space, so name and
  // value never run together.
  line.resize(std::max(kNameColumn, line.size() + 1), ' ');
  say(line.append(value));
}

std::string quotedName(std::string_view name) {
  if (!name.starts_with('"') && std::ranges::none_of(name, isControl)) return std::string(name);
  // The two strings run in parallel: the letter at a position is the escape for the character at
  // the same position in the other.
  constexpr std::string_view kEscaped = "\a\b\t\n\v\f\r\"\\";
  constexpr std::string_view kLetters = "abtnvfr\"\\";
  std::string quoted = "\"";
  for (const char character : name) {
    const auto byte = static_cast<unsigned char>(character);
    if (const auto at = kEscaped.find(character); at != std::string_view::npos) {
      quoted.append({'\\', kLetters[at]});
    } else if (isControl(byte)) {
      quoted += '\\';
      // Writes three octal digits even for small values, so a digit that follows in the name
      // cannot be read as part of the escape. The byte 0x1B becomes \033.
      for (const int shift : {6, 3, 0}) quoted += static_cast<char>('0' + ((byte >> shift) & 7));
    } else {
      quoted += character;
    }
  }
  return quoted + '"';
}

std::string counted(std::uint64_t count, std::string_view noun) {
  return std::to_string(count).append(" ").append(noun).append(count == 1 ? "" : "s");
}

Progress::Progress(std::string activity) {
  // The destructor of std::jthread requests a stop and joins, so the line is erased before
  // withProgress returns or lets an exception out.
  if (isatty(STDERR_FILENO) != 0) ticker_ = std::jthread(tick, std::move(activity));
}

}  // namespace orn::cli
