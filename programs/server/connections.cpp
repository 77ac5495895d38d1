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
      budget_(budget),
      dropLog_(budget) {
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
  std::unique_lock lock(mutex_);
  if (tag == kTimer) {
    onTimer();
    return nullptr;
  }
  // A client that was dropped after its event came is gone from the map, and its tag with it.
  const auto found = open_.find(tag);
  return found == open_.end() ? nullptr : readFrom(found->second, lock);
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

void Connections::drop(os::Socket& connection, std::optional<Why> why) {
  const std::lock_guard lock(mutex_);
  forget(static_cast<Client&>(connection), why);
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
    Client& client = open_.try_emplace(tag, tag, std::move(accepted), kStallLimit).first->second;
    client.drawInputFrom(stock_);
    if (!watch(EPOLL_CTL_ADD, descriptor, kOnceReadable, tag)) open_.erase(tag);
  }
}

// The client, when its request is there for this task to serve. The lock is let go while what has
// arrived is copied, as that may be a MiB. No one else touches the client meanwhile: its
// descriptor is not watched until it is watched again below, a task that would drop it leaves
// that to this one, and its place in the map does not move.
Connections::Client* Connections::readFrom(Client& client, std::unique_lock<std::mutex>& lock) {
  client.isBeingRead = true;
  lock.unlock();
  const int error = client.readAvailable(kMostCollected);
  const StreamEnd::Seen seen = client.requestEnd.look(client.readAhead());
  lock.lock();
  client.isBeingRead = false;
  if (client.dropAfterReading) {
    forget(client, client.dropAfterReading);
    return nullptr;
  }
  // Gone, or broken, before its request was whole.
  if (error != 0 && seen != StreamEnd::Seen::Whole) {
    forget(client);
    return nullptr;
  }
  return lookAtRequest(client, seen) ? &client : nullptr;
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

// What a client holds of the budget, and its place in line: at the end, since it has just been
// read. A request leaves both when a task takes it, as the tasks are few.
void Connections::count(Client& client) {
  const std::size_t now = client.hasTask ? 0 : client.inputRoom();
  held_ = held_ - client.counted + now;
  client.counted = now;
  moveTo(now > 0 ? &mayHaveStopped_ : nullptr, client);
}

// To the end of the line, or out of both.
void Connections::moveTo(std::list<Client*>* line, Client& client) {
  if (client.line) client.line->erase(client.placeInLine);
  client.line = line;
  if (line) client.placeInLine = line->insert(line->end(), &client);
}

// The client that has gone longest without sending goes first. One whose bytes wait in its socket
// has not stopped: the server is behind it. So it is passed over, and not looked at again until it
// has been read, unless none but such clients are left to drop; so is one that a task is reading.
void Connections::keepWithinBudget() {
  for (auto at = mayHaveStopped_.begin(); at != mayHaveStopped_.end() && held_ > budget_;) {
    Client& client = **at++;
    if (client.isBeingRead) continue;
    client.hasUnreadInput() ? moveTo(&stillSending_, client) : forget(client, Why::OverBudget);
  }
  for (auto at = stillSending_.begin(); at != stillSending_.end() && held_ > budget_;) {
    Client& client = **at++;
    if (!client.isBeingRead) forget(client, Why::OverBudget);
  }
}

// The limit counts from the request's first byte.
void Connections::startDeadline(Client& client) {
  if (client.inputDeadline()) return;
  client.setInputDeadline(os::Deadline(kRequestLimit));
  wakeAt(client.inputDeadline()->end());
}

// Drops the clients whose requests are late, and writes the lines of the log that are due.
void Connections::onTimer() {
  std::uint64_t expirations = 0;
  [[maybe_unused]] const ssize_t count = ::read(timer_.get(), &expirations, sizeof expirations);
  timerAt_.reset();
  std::vector<Client*> late;
  std::optional<Time> first;
  for (auto& [tag, client] : open_) {
    if (client.hasTask || !client.inputDeadline() || client.dropAfterReading) continue;
    const os::Deadline& deadline = *client.inputDeadline();
    if (!deadline.expired()) {
      first = std::min(deadline.end(), first.value_or(deadline.end()));
    } else if (client.isBeingRead) {
      client.dropAfterReading = Why::RequestTimeUp;
    } else {
      late.push_back(&client);
    }
  }
  for (Client* client : late) forget(*client, Why::RequestTimeUp);
  setTimer(first);
  wakeAt(dropLog_.flush());
}

// Unless the timer runs out sooner already.
void Connections::wakeAt(std::optional<Time> at) {
  if (at && (!timerAt_ || *at < *timerAt_)) setTimer(at);
}

// Nothing to wait for disarms it. Either way its event is watched again.
void Connections::setTimer(std::optional<Time> at) {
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
  timerAt_ = at;
}

void Connections::forget(Client& client, std::optional<Why> why) {
  if (why) {
    dropLog_.dropped(*why);
    wakeAt(dropLog_.flush());
  }
  held_ -= client.counted;
  moveTo(nullptr, client);
  watch(EPOLL_CTL_DEL, client.descriptor(), 0, 0);
  open_.erase(client.tag);
}

}  // namespace orn
