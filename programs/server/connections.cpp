// The server's connections, and whose turn it is.
#include "programs/server/connections.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>

#include "platform/os/file.h"
#include "platform/services/errors.h"
#include "programs/log.h"

namespace orn {
namespace {

using namespace std::chrono_literals;

constexpr os::Milliseconds kStallLimit = 30s;
constexpr os::Milliseconds kRequestLimit = 30s;
// For the time that a task may wait, in all, for a client to take its reply: one that reads just
// enough never to stall would hold the task for as long as it liked.
constexpr os::Milliseconds kReplyLimit = 30s;
constexpr os::Milliseconds kPauseWithoutDescriptors = 100ms;
// A longer request goes to a task when this much of it is there, and the task reads the rest
// within the request's limit. It keeps what clients can make the server hold within bounds.
constexpr std::size_t kMostCollected = 1 << 20;

// After such an event a descriptor is silent until it is watched again, so that exactly one task
// takes it.
constexpr std::uint32_t kOnceReadable = EPOLLIN | EPOLLONESHOT;

// The event data of the descriptors that are not clients. Clients count on from there.
constexpr std::uint64_t kListener = 0;
constexpr std::uint64_t kStopping = 1;
constexpr std::uint64_t kTimer = 2;
constexpr std::uint64_t kFirstClient = 3;

}  // namespace

Connections::Connections(const std::string& socketPath, std::size_t budget)
    : poll_(epoll_create1(EPOLL_CLOEXEC)),
      stopping_(eventfd(0, EFD_CLOEXEC)),
      timer_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)),
      nextTag_(kFirstClient),
      budget_(budget) {
  if (const int error = listener_.listen(socketPath)) {
    raise(Error::Listen, socketPath, os::errorText(error));
  }
  // Every task sees that the server stops, so that one is watched for as long as it holds.
  if (!watch(EPOLL_CTL_ADD, listener_.descriptor(), kOnceReadable, kListener) ||
      !watch(EPOLL_CTL_ADD, stopping_.get(), EPOLLIN, kStopping) ||
      !watch(EPOLL_CTL_ADD, timer_.get(), kOnceReadable, kTimer)) {
    raise(Error::Listen, socketPath, os::errorText(errno));
  }
}

bool Connections::watch(int operation, int descriptor, std::uint32_t events, std::uint64_t tag) {
  epoll_event event{.events = events, .data = {.u64 = tag}};
  return epoll_ctl(poll_.get(), operation, descriptor, &event) == 0;
}

// Between two requests a task watches, with every other free task, for whatever comes next: it
// accepts connections, reads the requests that are arriving, and drops the late ones, until it
// finds a request to serve.
os::Socket* Connections::next() {
  for (;;) {
    {
      const std::lock_guard lock(mutex_);
      if (stopped_) return nullptr;
      if (!ready_.empty()) {
        Client* client = ready_.front();
        ready_.pop_front();
        return client;
      }
    }
    epoll_event event{};
    const int count = epoll_wait(poll_.get(), &event, 1, -1);
    if (count < 0 && errno != EINTR) {
      logLine("ornserver", "cannot wait for clients: " + os::errorText(errno));
      return nullptr;
    }
    if (count <= 0) continue;
    if (Client* client = takeEvent(event.data.u64)) return client;
  }
}

// The client whose request is now whole, if the event made one so.
Connections::Client* Connections::takeEvent(std::uint64_t tag) {
  if (tag == kStopping) return nullptr;
  if (tag == kListener) {
    bool hasDescriptorsLeft = false;
    {
      const std::lock_guard lock(mutex_);
      hasDescriptorsLeft = acceptAll();
    }
    if (!hasDescriptorsLeft) os::sleepFor(kPauseWithoutDescriptors);
    watch(EPOLL_CTL_MOD, listener_.descriptor(), kOnceReadable, kListener);
    return nullptr;
  }
  const std::lock_guard lock(mutex_);
  if (tag == kTimer) {
    dropLate();
    return nullptr;
  }
  // A client that was dropped after its event came is gone from the map, and its tag with it.
  const auto found = open_.find(tag);
  if (found == open_.end() || !readFrom(found->second)) return nullptr;
  return &found->second;
}

void Connections::keep(os::Socket& connection) {
  // Passing through the mutex hands what this task did to the connection to whichever task
  // takes it next.
  const std::lock_guard lock(mutex_);
  auto& client = static_cast<Client&>(connection);
  client.hasTask = false;
  client.setInputDeadline(std::nullopt);
  client.limitWaitsToSend(std::nullopt);
  client.requestEnd.restart();
  // An idle connection holds no memory for the request that it may send one day.
  client.releaseInput();
  // The next request may have been read ahead, in part or whole.
  if (lookAtRequest(client, client.requestEnd.look(client.readAhead()))) {
    ready_.push_back(&client);
  }
}

void Connections::drop(os::Socket& connection) {
  const std::lock_guard lock(mutex_);
  forget(static_cast<Client&>(connection));
}

void Connections::stop() {
  const std::lock_guard lock(mutex_);
  stopped_ = true;
  eventfd_write(stopping_.get(), 1);
}

// False when the server is out of descriptors, or cannot accept for another reason.
bool Connections::acceptAll() {
  for (;;) {
    os::Descriptor accepted;
    const int error = listener_.accept(accepted);
    if (error != 0) return error == EAGAIN;
    const int descriptor = accepted.get();
    const std::uint64_t tag = nextTag_++;
    open_.try_emplace(tag, tag, std::move(accepted), kStallLimit);
    if (!watch(EPOLL_CTL_ADD, descriptor, kOnceReadable, tag)) open_.erase(tag);
  }
}

// True when the client's request is there for this task to serve.
bool Connections::readFrom(Client& client) {
  const int error = client.readAvailable(kMostCollected);
  const StreamEnd::Seen seen = client.requestEnd.look(client.readAhead());
  // Gone, or broken, before its request was whole.
  if (error != 0 && seen != StreamEnd::Seen::Whole) {
    forget(client);
    return false;
  }
  return lookAtRequest(client, seen);
}

// True when the request is whole, and the client now has a task; otherwise it waits for more.
bool Connections::lookAtRequest(Client& client, StreamEnd::Seen seen) {
  const ByteView request = client.readAhead();
  if (!request.empty()) startDeadline(client);
  // What makes no sense goes to a task as well, which answers it with its error.
  if (seen != StreamEnd::Seen::Part || request.size() >= kMostCollected) {
    client.hasTask = true;
    client.limitWaitsToSend(kReplyLimit);
    count(client);
    return true;
  }
  count(client);
  if (!watch(EPOLL_CTL_MOD, client.descriptor(), kOnceReadable, client.tag)) {
    forget(client);
  } else {
    keepWithinBudget();  // which may drop this client too
  }
  return false;
}

// A client's request leaves the budget when a task takes it, as the tasks are few.
void Connections::count(Client& client) {
  const std::size_t now = client.hasTask ? 0 : client.inputRoom();
  held_ = held_ - client.counted + now;
  client.counted = now;
}

void Connections::keepWithinBudget() {
  if (held_ <= budget_) return;
  std::vector<Client*> holding;
  for (auto& [tag, client] : open_) {
    if (!client.hasTask && !client.readAhead().empty()) holding.push_back(&client);
  }
  std::ranges::sort(holding, std::ranges::greater{}, &Client::counted);
  for (Client* client : holding) {
    if (held_ <= budget_) break;
    logLine("ornserver", "dropped a client whose unfinished request held " +
                             std::to_string(client->counted >> 10) +
                             " KiB: the requests that are arriving may hold " +
                             std::to_string(budget_ >> 10) + " KiB in all");
    forget(*client);
  }
}

// The limit counts from the request's first byte. Every later deadline runs out later, so the
// timer only needs setting when it has none.
void Connections::startDeadline(Client& client) {
  if (client.inputDeadline()) return;
  client.setInputDeadline(os::Deadline(kRequestLimit));
  if (!timerArmed_) armTimer(client.inputDeadline()->end());
}

void Connections::dropLate() {
  std::vector<Client*> late;
  std::optional<std::chrono::steady_clock::time_point> first;
  for (auto& [tag, client] : open_) {
    if (client.hasTask || !client.inputDeadline()) continue;
    const os::Deadline& deadline = *client.inputDeadline();
    if (deadline.expired()) {
      late.push_back(&client);
    } else {
      first = std::min(deadline.end(), first.value_or(deadline.end()));
    }
  }
  for (Client* client : late) {
    logLine("ornserver", kRequestTimeUp);
    forget(*client);
  }
  armTimer(first);
}

// Nothing to wait for disarms it. Either way its event is watched again.
void Connections::armTimer(std::optional<std::chrono::steady_clock::time_point> at) {
  std::uint64_t expirations = 0;
  [[maybe_unused]] const ssize_t count = ::read(timer_.get(), &expirations, sizeof expirations);
  itimerspec setting{};
  if (at) {
    const auto sinceStart = at->time_since_epoch();
    const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceStart);
    setting.it_value.tv_sec = seconds.count();
    // Never all zero, which would disarm it.
    setting.it_value.tv_nsec = std::max<long>(
        1, std::chrono::duration_cast<std::chrono::nanoseconds>(sinceStart - seconds).count());
  }
  timerfd_settime(timer_.get(), TFD_TIMER_ABSTIME, &setting, nullptr);
  watch(EPOLL_CTL_MOD, timer_.get(), kOnceReadable, kTimer);
  timerArmed_ = at.has_value();
}

void Connections::forget(Client& client) {
  held_ -= client.counted;
  watch(EPOLL_CTL_DEL, client.descriptor(), 0, 0);
  open_.erase(client.tag);
}

}  // namespace orn
