// ornload: one load on a running server, and what the server's process makes of it.
//
// A crowd of clients connects to the instance's socket and sends requests, whole or cut short, at
// a pace and for a time that the options give; meanwhile another client searches every 0.1 s and
// adds a large folder three times, each as a whole `orn` process, and a thread samples the
// server's memory as the kernel reports it in /proc/PID/status. Ten seconds after the crowd has
// gone, it prints one row of figures, and whether the figures meet the targets given to it.
//
// It speaks the wire by itself, with POSIX calls only, so that it measures a server whatever its
// code is; bench/server-load prepares the instances and says which loads there are.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "ornload: %s\n", what.c_str());
  std::exit(2);
}

// ---- Requests ----------------------------------------------------------------------------------

// An item: its length (with these five bytes) and code point, big-endian, a type byte, the body.
void putItem(Bytes& out, std::uint16_t codePoint, std::uint8_t type, const Bytes& body = {}) {
  const std::size_t length = body.size() + 5;
  if (length > 0xFFFF) fail("an item too long");
  out.insert(out.end(), {std::uint8_t(length >> 8), std::uint8_t(length),
                         std::uint8_t(codePoint >> 8), std::uint8_t(codePoint), type});
  out.insert(out.end(), body.begin(), body.end());
}
constexpr std::uint8_t kData = 0xC1, kStart = 0xE2, kEnd = 0xC5;

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }
Bytes u16(std::uint16_t v) { return {std::uint8_t(v >> 8), std::uint8_t(v)}; }

// Command names travel in EBCDIC (037); these are all the letters that ours need.
Bytes ebcdic(std::string_view name) {
  static const std::map<char, std::uint8_t> letters = {{'C', 0xC3}, {'E', 0xC5}, {'H', 0xC8},
                                                       {'K', 0xD2}, {'O', 0xD6}, {'Q', 0xD8},
                                                       {'R', 0xD9}, {'S', 0xE2}, {'V', 0xE5}};
  Bytes out;
  for (char c : name) out.push_back(letters.at(c));
  return out;
}

// The envelope: the command's name, and as many items that the server passes over as bring the
// request to `padTo` bytes, if it asks for that many.
Bytes envelope(std::string_view command, std::size_t padTo, std::size_t rest) {
  Bytes out;
  putItem(out, 0x07D0, kData);
  putItem(out, 0x07D1, kStart);
  putItem(out, 0x07D8, kData, ebcdic(command));
  const std::size_t fixed = out.size() + 5 + rest;
  if (padTo > fixed) {
    std::size_t left = padTo - fixed;
    while (left > 0) {
      // Each filler at least 5 bytes, at most 65000; the last ones share what remains.
      std::size_t size = std::min<std::size_t>(left, 65000);
      if (left - size > 0 && left - size < 5) size -= 5;
      putItem(out, 0x0001, kData, Bytes(size - 5, 'x'));
      left -= size;
    }
  }
  putItem(out, 0x07D1, kEnd);
  return out;
}

// KOVQSERV, which asks for the version, padded to `size` bytes.
Bytes versionRequest(std::size_t size) { return envelope("KOVQSERV", size, 0); }

// A search for "common" (or any word) in one index, for at most `most` hits (0: all of them).
Bytes searchRequest(const std::string& index, std::uint16_t most, const std::string& word) {
  Bytes data;
  putItem(data, 0x07D7, kStart);
  putItem(data, 0x0000, kData);
  putItem(data, 0x003C, kData, text(index));
  putItem(data, 0x0000, kData);
  if (most != 0) putItem(data, 0x0066, kData, u16(most));
  putItem(data, 0x0067, kData);
  putItem(data, 0x0073, kData, u16(1208));
  putItem(data, 0x0074, kData, u16(6011));
  putItem(data, 0x00C8, kStart);
  putItem(data, 0x00D3, kData, text(word));
  putItem(data, 0x00C8, kEnd);
  putItem(data, 0x07D7, kEnd);
  Bytes out = envelope("KOVSRCHSRCH", 0, 0);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// A request as it travels: segments of at most 8 MiB, each in chunks of at most 32767 bytes behind
// a header of five little-endian words (more segments, more chunks, 2, length, 0).
Bytes inChunks(const Bytes& request) {
  constexpr std::size_t kChunk = 0x7FFF, kSegment = 256 * kChunk;
  Bytes out;
  const auto word = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
  };
  for (std::size_t at = 0; at < request.size();) {
    const std::size_t segmentEnd = std::min(request.size(), at + kSegment);
    while (at < segmentEnd) {
      const std::size_t length = std::min(kChunk, segmentEnd - at);
      word(segmentEnd < request.size());
      word(at + length < segmentEnd);
      word(2);
      word(std::uint32_t(length));
      word(0);
      out.insert(out.end(), request.begin() + at, request.begin() + at + length);
      at += length;
    }
  }
  return out;
}

// Follows the chunks of a reply as its bytes arrive, without keeping them.
class ReplyReader {
 public:
  // Returns the number of bytes of `in` that belong to this reply; `whole` is then set when it
  // ended there.
  std::size_t take(const std::uint8_t* in, std::size_t size, bool& whole) {
    std::size_t used = 0;
    whole = false;
    while (used < size) {
      if (dataLeft_ > 0) {
        const std::size_t n = std::min(dataLeft_, size - used);
        dataLeft_ -= n, used += n, bytes_ += n;
      } else {
        const std::size_t n = std::min(header_.size() - headerHave_, size - used);
        std::memcpy(header_.data() + headerHave_, in + used, n);
        headerHave_ += n, used += n, bytes_ += n;
        if (headerHave_ < header_.size()) continue;
        headerHave_ = 0;
        dataLeft_ = word(3);
        last_ = word(0) == 0 && word(1) == 0;
        code_ = std::int32_t(word(4));
      }
      if (dataLeft_ == 0 && headerHave_ == 0 && last_) {
        whole = true;
        last_ = false;
        return used;
      }
    }
    return used;
  }
  std::int32_t code() const { return code_; }
  std::size_t bytes() const { return bytes_; }
  void restart() { bytes_ = 0; }

 private:
  std::uint32_t word(int i) const {
    std::uint32_t v = 0;
    for (int b = 3; b >= 0; --b) v = v << 8 | header_[4 * i + b];
    return v;
  }
  std::array<std::uint8_t, 20> header_{};
  std::size_t headerHave_ = 0, dataLeft_ = 0, bytes_ = 0;
  bool last_ = false;
  std::int32_t code_ = 0;
};

// ---- Options -----------------------------------------------------------------------------------

struct Options {
  std::string name = "load";
  std::string instance, orn;
  int pid = 0;
  int clients = 0;
  std::string request = "none";    // none, pad:BYTES, search:INDEX:MOST
  std::optional<std::size_t> cut;  // send only this much of each request
  std::size_t piece = 0;           // at most this much in one write; 0: as much as goes
  std::string after = "idle";      // after a reply: idle, or again
  bool unread = false;             // never read a reply
  bool replace = false;            // a client that the server drops is replaced at once
  double seconds = 10;
  double settle = 10;     // from the crowd's end to the last figures
  bool side = true;       // searches and adds from another client throughout
  bool commands = false;  // instead: status, search, add and list once, each timed
  std::string rowFile;
  // Targets; a negative figure is none.
  double peakBelowMb = -1, backWithinMb = -1, sizeBackWithinMb = -1, baseRssMb = -1;
  double searchMedianBelow = -1, searchMaxBelow = -1, addsBelow = -1, commandsBelow = -1;
  long answeredAtLeast = -1;
  double droppedAtMostPercent = -1;
};

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) fail(a + " needs a value");
      return argv[++i];
    };
    if (a == "--name")
      o.name = value();
    else if (a == "--instance")
      o.instance = value();
    else if (a == "--orn")
      o.orn = value();
    else if (a == "--pid")
      o.pid = std::stoi(value());
    else if (a == "--clients")
      o.clients = std::stoi(value());
    else if (a == "--request")
      o.request = value();
    else if (a == "--cut")
      o.cut = std::stoul(value());
    else if (a == "--piece")
      o.piece = std::stoul(value());
    else if (a == "--after")
      o.after = value();
    else if (a == "--unread")
      o.unread = true;
    else if (a == "--replace")
      o.replace = true;
    else if (a == "--seconds")
      o.seconds = std::stod(value());
    else if (a == "--settle")
      o.settle = std::stod(value());
    else if (a == "--no-side")
      o.side = false;
    else if (a == "--commands")
      o.commands = true, o.side = false;
    else if (a == "--row")
      o.rowFile = value();
    else if (a == "--peak-below")
      o.peakBelowMb = std::stod(value());
    else if (a == "--back-within")
      o.backWithinMb = std::stod(value());
    else if (a == "--base-rss")
      o.baseRssMb = std::stod(value());
    else if (a == "--size-back-within")
      o.sizeBackWithinMb = std::stod(value());
    else if (a == "--search-median-below")
      o.searchMedianBelow = std::stod(value());
    else if (a == "--search-max-below")
      o.searchMaxBelow = std::stod(value());
    else if (a == "--adds-below")
      o.addsBelow = std::stod(value());
    else if (a == "--commands-below")
      o.commandsBelow = std::stod(value());
    else if (a == "--answered-at-least")
      o.answeredAtLeast = std::stol(value());
    else if (a == "--dropped-at-most-percent")
      o.droppedAtMostPercent = std::stod(value());
    else
      fail("unknown option " + a);
  }
  if (o.instance.empty() || o.orn.empty() || o.pid <= 0) fail("needs --instance, --orn and --pid");
  if (o.after != "idle" && o.after != "again") fail("--after is idle or again");
  return o;
}

Bytes requestOf(const Options& o) {
  if (o.request == "none") return {};
  if (o.request.starts_with("pad:"))
    return inChunks(versionRequest(std::stoul(o.request.substr(4))));
  if (o.request.starts_with("search:")) {
    const std::string rest = o.request.substr(7);
    const std::size_t colon = rest.find(':');
    if (colon == std::string::npos) fail("--request search:INDEX:MOST");
    return inChunks(searchRequest(rest.substr(0, colon),
                                  std::uint16_t(std::stoi(rest.substr(colon + 1))), "common"));
  }
  fail("unknown request " + o.request);
}

// ---- The server's process ----------------------------------------------------------------------

struct Memory {
  long rss = 0, hwm = 0, size = 0;  // KiB
};

std::optional<Memory> memoryOf(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  if (!in) return std::nullopt;
  Memory m;
  for (std::string line; std::getline(in, line);) {
    const auto field = [&](const char* name, long& into) {
      if (line.starts_with(name)) into = std::atol(line.c_str() + std::strlen(name));
    };
    field("VmRSS:", m.rss);
    field("VmHWM:", m.hwm);
    field("VmSize:", m.size);
  }
  return m;
}

// The descriptors that the process holds open.
long descriptorsOf(int pid) {
  DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
  if (dir == nullptr) return 0;
  long count = 0;
  while (const dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
  closedir(dir);
  return count;
}

std::size_t fileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? std::size_t(st.st_size) : 0;
}

// ---- Other clients, as whole processes ---------------------------------------------------------

struct Run {
  double seconds = 0;
  int status = 0;  // the exit code; -1 when killed at the cap
};

// Runs `orn -C INSTANCE args...`, with its output thrown away and its complaints in `errors`.
Run runOrn(const Options& o, const std::vector<std::string>& args, double cap,
           const std::string& errors) {
  std::vector<std::string> words = {o.orn, "-C", o.instance};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  const auto start = Clock::now();
  pid_t child = 0;
  const int error = posix_spawn(&child, o.orn.c_str(), &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (error != 0) fail("cannot run " + o.orn + ": " + std::strerror(error));
  const int pidfd = int(syscall(SYS_pidfd_open, child, 0));
  pollfd ended{pidfd, POLLIN, 0};
  Run run;
  if (pidfd < 0 || poll(&ended, 1, int(cap * 1000)) == 0) {
    kill(child, SIGKILL);
    run.status = -1;
  }
  if (pidfd >= 0) close(pidfd);
  int status = 0;
  waitpid(child, &status, 0);
  run.seconds = secondsSince(start);
  if (run.status == 0)
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// ---- The crowd ---------------------------------------------------------------------------------

struct Client {
  int fd = -1;
  std::size_t sent = 0;
  ReplyReader reply;
  bool awaitingReply = false;
  Clock::time_point connected;
};

struct CrowdFigures {
  long made = 0, refused = 0, answered = 0, failed = 0, dropped = 0;
  std::map<int, long> failures;  // return code: replies
  std::size_t firstReplyBytes = 0;
  std::vector<double> lifetimes;  // of the dropped connections, in seconds
};

class Crowd {
 public:
  Crowd(const Options& o, Bytes request)
      : o_(o), request_(std::move(request)), clients_(std::size_t(o.clients)) {
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    const std::string path = o.instance + "/orn.sock";
    if (path.size() >= sizeof address_.sun_path) fail("the socket's path is too long");
    address_.sun_family = AF_UNIX;
    std::strcpy(address_.sun_path, path.c_str());
    toSend_ = o.cut ? std::min(*o.cut, request_.size()) : request_.size();
    if (o.cut && *o.cut >= request_.size()) fail("--cut must be shorter than the request");
  }

  // Runs until `stop` turns true.
  void run(const std::atomic<bool>& stop) {
    std::vector<std::size_t> waiting;  // clients without a connection, to connect when they can
    for (std::size_t i = 0; i < clients_.size(); ++i) waiting.push_back(i);
    std::vector<std::uint8_t> scratch(1 << 20);
    std::vector<epoll_event> events(1024);
    auto lastTry = Clock::time_point{};
    while (!stop) {
      if (!waiting.empty() && Clock::now() - lastTry > std::chrono::milliseconds(20)) {
        lastTry = Clock::now();
        std::vector<std::size_t> still;
        for (std::size_t i : waiting) {
          if (!still.empty() || !connect(i))
            still.push_back(i);  // in order, while the queue has room
        }
        waiting.swap(still);
      }
      const int n = epoll_wait(epoll_, events.data(), int(events.size()), waiting.empty() ? 50 : 5);
      for (int e = 0; e < n; ++e) {
        const std::size_t i = events[e].data.u64;
        Client& c = clients_[i];
        if (c.fd < 0) continue;
        bool alive = true;
        if (events[e].events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
          alive = o_.unread ? !(events[e].events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR))
                            : readFrom(c, scratch);
        }
        if (alive && (events[e].events & EPOLLOUT)) alive = sendTo(c);
        if (!alive) {
          drop(c);
          if (o_.replace) waiting.push_back(i);
        }
      }
    }
    for (Client& c : clients_) {
      if (c.fd >= 0) close(c.fd);
      c.fd = -1;
    }
  }

  CrowdFigures figures;

 private:
  bool connect(std::size_t i) {
    Client& c = clients_[i];
    c = Client{};
    c.fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (c.fd < 0) fail(std::string("socket: ") + std::strerror(errno));
    if (::connect(c.fd, reinterpret_cast<const sockaddr*>(&address_), sizeof address_) != 0) {
      if (errno != EAGAIN) ++figures.refused;
      close(c.fd);
      c.fd = -1;
      return false;
    }
    ++figures.made;
    c.connected = Clock::now();
    epoll_event event{};
    event.data.u64 = i;
    event.events = (o_.unread ? 0u : std::uint32_t(EPOLLIN)) | EPOLLRDHUP |
                   (toSend_ > 0 ? std::uint32_t(EPOLLOUT) : 0u);
    epoll_ctl(epoll_, EPOLL_CTL_ADD, c.fd, &event);
    return true;
  }

  void watch(Client& c, std::size_t i, bool sending) {
    epoll_event event{};
    event.data.u64 = i;
    event.events = (o_.unread ? 0u : std::uint32_t(EPOLLIN)) | EPOLLRDHUP |
                   (sending ? std::uint32_t(EPOLLOUT) : 0u);
    epoll_ctl(epoll_, EPOLL_CTL_MOD, c.fd, &event);
  }

  std::size_t indexOf(const Client& c) const { return std::size_t(&c - clients_.data()); }

  // False when the server has dropped the connection.
  bool sendTo(Client& c) {
    while (c.sent < toSend_) {
      std::size_t length = toSend_ - c.sent;
      if (o_.piece != 0) length = std::min(length, o_.piece);
      const ssize_t n = ::send(c.fd, request_.data() + c.sent, length, MSG_NOSIGNAL);
      if (n < 0) return errno == EAGAIN;
      c.sent += std::size_t(n);
      if (o_.piece != 0) break;  // one piece a turn: the others have theirs meanwhile
    }
    if (c.sent == toSend_) {
      c.awaitingReply = !o_.cut;
      watch(c, indexOf(c), false);
    }
    return true;
  }

  bool readFrom(Client& c, std::vector<std::uint8_t>& scratch) {
    for (;;) {
      const ssize_t n = ::recv(c.fd, scratch.data(), scratch.size(), 0);
      if (n == 0) return false;
      if (n < 0) return errno == EAGAIN;
      for (std::size_t at = 0; at < std::size_t(n);) {
        bool whole = false;
        at += c.reply.take(scratch.data() + at, std::size_t(n) - at, whole);
        if (!whole) continue;
        if (figures.firstReplyBytes == 0) figures.firstReplyBytes = c.reply.bytes();
        c.reply.restart();
        if (c.reply.code() == 0) {
          ++figures.answered;
        } else {
          ++figures.failed;
          ++figures.failures[c.reply.code()];
        }
        c.awaitingReply = false;
        if (o_.after == "again" && !o_.cut) {
          c.sent = 0;
          watch(c, indexOf(c), true);
        }
      }
    }
  }

  void drop(Client& c) {
    ++figures.dropped;
    figures.lifetimes.push_back(secondsSince(c.connected));
    close(c.fd);
    c.fd = -1;
  }

  const Options& o_;
  Bytes request_;
  std::size_t toSend_ = 0;
  std::vector<Client> clients_;
  int epoll_ = -1;
  sockaddr_un address_{};
};

// ---- Figures -----------------------------------------------------------------------------------

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5))];
}

std::string mb(long kib) {
  char s[32];
  std::snprintf(s, sizeof s, "%.0f", double(kib) / 1024);
  return s;
}

std::string fixed(double v, int digits = 2) {
  char s[32];
  std::snprintf(s, sizeof s, "%.*f", digits, v);
  return s;
}

// The log's lines that say clients were dropped, and how many clients they name.
struct DropLines {
  long lines = 0, clients = 0;
  std::map<std::string, long> reasons;  // the text after "client(s)", to the end of the line
};

DropLines dropLinesIn(const std::string& log) {
  DropLines d;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    const std::size_t at = line.find("dropped ");
    if (at == std::string::npos) continue;
    ++d.lines;
    std::size_t p = at + 8;
    long count = 1;
    if (line.compare(p, 8, "a client") == 0) {
      p += 8;
    } else {
      count = std::atol(line.c_str() + p);
      const std::size_t end = line.find(" clients", p);
      p = end == std::string::npos ? line.size() : end + 8;
    }
    d.clients += count;
    d.reasons[line.substr(std::min(p, line.size()), 70)] += count;
  }
  return d;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse(argc, argv);
  signal(SIGPIPE, SIG_IGN);
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  if (rlim_t(o.clients) + 64 > files.rlim_cur) {
    fail("the descriptor limit of " + std::to_string(files.rlim_cur) + " is too low for " +
         std::to_string(o.clients) + " clients");
  }

  const std::string log = o.instance + "/orn.log";
  const std::string errors = o.instance + "/ornload-errors.txt";
  const std::size_t logAtStart = fileSize(log);
  const auto atStart = memoryOf(o.pid);
  if (!atStart) fail("no process " + std::to_string(o.pid));

  // The server's memory, sampled every 50 ms until the end, and its descriptors every 0.5 s.
  std::atomic<bool> ended = false;
  Memory peak = *atStart;
  long descriptors = descriptorsOf(o.pid);
  std::thread sampler([&] {
    for (int sample = 0; !ended; ++sample) {
      if (sample % 10 == 0) descriptors = std::max(descriptors, descriptorsOf(o.pid));
      if (const auto m = memoryOf(o.pid)) {
        peak.rss = std::max(peak.rss, m->rss);
        peak.size = std::max(peak.size, m->size);
        peak.hwm = std::max(peak.hwm, m->hwm);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });

  std::atomic<bool> crowdGone = false, stopSide = false;
  Crowd crowd(o, requestOf(o));
  const auto start = Clock::now();

  // A search every 0.1 s, each the next once the last has ended; three adds spread over the time.
  std::vector<Run> searches, adds, commands;
  std::thread searcher, adder, commander;
  if (o.side) {
    searcher = std::thread([&] {
      while (!stopSide) {
        const auto next = Clock::now() + std::chrono::milliseconds(100);
        searches.push_back(runOrn(o, {"search", "A", "alpha"}, 60, errors));
        std::this_thread::sleep_until(next);
      }
    });
    adder = std::thread([&] {
      for (int i = 0; i < 3 && !stopSide; ++i) {
        const auto at = start + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(o.seconds * (0.1 + 0.3 * i)));
        while (Clock::now() < at && !stopSide)
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!stopSide) adds.push_back(runOrn(o, {"add", "L"}, 60, errors));
      }
    });
  }
  if (o.commands) {
    // Once the crowd has had its time to connect.
    commander = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::duration<double>(o.seconds));
      for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
               {"status", "A"}, {"search", "A", "alpha"}, {"add", "L"}, {"list"}}) {
        commands.push_back(runOrn(o, args, 60, errors));
      }
      crowdGone = true;
    });
  }
  std::thread timer([&] {
    if (o.commands) return;
    while (!crowdGone && secondsSince(start) < o.seconds) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    crowdGone = true;
  });
  crowd.run(crowdGone);
  const auto gone = Clock::now();
  stopSide = true;
  timer.join();
  if (searcher.joinable()) searcher.join();
  if (adder.joinable()) adder.join();
  if (commander.joinable()) commander.join();
  std::this_thread::sleep_until(
      gone + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.settle)));
  const auto after = memoryOf(o.pid);
  ended = true;
  sampler.join();
  if (!after) fail("the server has gone");
  peak.hwm = std::max(peak.hwm, after->hwm);

  std::string logText;
  {
    std::ifstream in(log, std::ios::binary);
    in.seekg(std::streamoff(logAtStart));
    std::ostringstream all;
    all << in.rdbuf();
    logText = all.str();
  }
  const DropLines drops = dropLinesIn(logText);

  std::vector<double> searchTimes;
  long searchFailures = 0;
  for (const Run& r : searches) {
    searchTimes.push_back(r.seconds);
    searchFailures += r.status != 0;
  }
  const auto runs = [](const std::vector<Run>& list) {
    std::string s;
    for (const Run& r : list) {
      if (!s.empty()) s += ", ";
      s += fixed(r.seconds, 2);
      if (r.status == -1)
        s += " (killed)";
      else if (r.status != 0)
        s += " (exit " + std::to_string(r.status) + ")";
    }
    return s.empty() ? std::string("-") : s;
  };
  const CrowdFigures& f = crowd.figures;
  const double lasted = std::chrono::duration<double>(gone - start).count();

  // The row, in the order of bench/server-load's header.
  std::ostringstream row;
  row << "| " << o.name << " | " << mb(atStart->rss) << " | " << mb(peak.rss) << " | "
      << mb(peak.hwm) << " | " << mb(after->rss) << " | " << mb(atStart->size) << " | "
      << mb(peak.size) << " | " << mb(after->size) << " | " << f.made << " | " << f.answered
      << " | " << f.dropped << " | ";
  if (o.commands) {
    row << "status, search, add, list: " << runs(commands) << " | - | - | - | - |";
  } else {
    row << searches.size()
        << (searchFailures ? " (" + std::to_string(searchFailures) + " failed)" : "") << " | "
        << fixed(percentile(searchTimes, 0.5), 3) << " | " << fixed(percentile(searchTimes, 0.9), 3)
        << " | "
        << fixed(
               searchTimes.empty() ? 0 : *std::max_element(searchTimes.begin(), searchTimes.end()),
               3)
        << " | " << adds.size() << " of 3: " << runs(adds) << " |";
  }
  row << " " << logText.size() << " | " << drops.lines << " |";
  std::printf("%s\n", row.str().c_str());
  if (!o.rowFile.empty()) std::ofstream(o.rowFile, std::ios::app) << row.str() << "\n";

  // What shows that the requests did what they were meant to.
  std::printf("  %s: %.0f s; %ld connections made, %ld refused", o.name.c_str(), lasted, f.made,
              f.refused);
  if (f.firstReplyBytes) std::printf("; a reply of %zu bytes", f.firstReplyBytes);
  for (const auto& [code, count] : f.failures)
    std::printf("; %ld replies with code %d", count, code);
  if (!f.lifetimes.empty()) {
    std::printf("; dropped after %.1f s (median), %.1f to %.1f s", percentile(f.lifetimes, 0.5),
                percentile(f.lifetimes, 0), percentile(f.lifetimes, 1));
  }
  std::printf("; the server held up to %ld descriptors", descriptors);
  std::printf("\n  log: %ld lines say %ld clients were dropped\n", drops.lines, drops.clients);
  for (const auto& [reason, count] : drops.reasons)
    std::printf("    %ld:%s\n", count, reason.c_str());

  // The targets that were asked for.
  std::vector<std::string> verdicts;
  const auto judge = [&](bool met, const std::string& what) {
    verdicts.push_back(std::string(met ? "met" : "NOT MET") + ": " + what);
  };
  const double startMb = double(atStart->rss) / 1024,
               base = o.baseRssMb >= 0 ? o.baseRssMb : startMb;
  if (o.peakBelowMb >= 0) {
    const double p = double(std::max(peak.rss, peak.hwm)) / 1024;
    judge(p < o.peakBelowMb, "peak " + fixed(p, 0) + " MB < " + fixed(o.peakBelowMb, 0) + " MB");
  }
  if (o.backWithinMb >= 0) {
    const double a = double(after->rss) / 1024;
    judge(a - base <= o.backWithinMb, "RSS 10 s after " + fixed(a, 0) + " MB within " +
                                          fixed(o.backWithinMb, 0) + " MB of " + fixed(base, 0));
  }
  if (o.sizeBackWithinMb >= 0) {
    const double a = double(after->size) / 1024, s = double(atStart->size) / 1024;
    judge(a - s <= o.sizeBackWithinMb, "VmSize 10 s after " + fixed(a, 0) + " MB within " +
                                           fixed(o.sizeBackWithinMb, 0) + " MB of " + fixed(s, 0));
  }
  if (o.searchMedianBelow >= 0) {
    const double m = percentile(searchTimes, 0.5);
    judge(!searchTimes.empty() && m < o.searchMedianBelow && searchFailures == 0,
          "search median " + fixed(m, 3) + " s < " + fixed(o.searchMedianBelow, 1) +
              " s, none failed");
  }
  if (o.searchMaxBelow >= 0) {
    const double m =
        searchTimes.empty() ? 0 : *std::max_element(searchTimes.begin(), searchTimes.end());
    judge(m <= o.searchMaxBelow,
          "search max " + fixed(m, 2) + " s <= " + fixed(o.searchMaxBelow, 1) + " s");
  }
  if (o.addsBelow >= 0) {
    bool met = adds.size() == 3;
    for (const Run& r : adds) met = met && r.status == 0 && r.seconds <= o.addsBelow;
    judge(met, "3 adds, each succeeding within " + fixed(o.addsBelow, 1) + " s: " + runs(adds));
  }
  if (o.commandsBelow >= 0) {
    bool met = commands.size() == 4;
    for (const Run& r : commands) met = met && r.status == 0 && r.seconds <= o.commandsBelow;
    judge(met,
          "each command answers within " + fixed(o.commandsBelow, 0) + " s: " + runs(commands));
  }
  if (o.answeredAtLeast >= 0) {
    judge(f.answered >= o.answeredAtLeast,
          std::to_string(f.answered) + " answered >= " + std::to_string(o.answeredAtLeast));
  }
  if (o.droppedAtMostPercent >= 0) {
    const double pct = f.made ? 100.0 * double(f.dropped) / double(f.made) : 0;
    judge(pct <= o.droppedAtMostPercent, fixed(pct, 1) + " % of connections dropped <= " +
                                             fixed(o.droppedAtMostPercent, 0) + " %");
  }
  for (const std::string& v : verdicts) std::printf("  target %s\n", v.c_str());
  std::fflush(stdout);
  return 0;
}
