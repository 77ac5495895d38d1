// The server's connections, and whose turn it is.
#include "programs/server/connections.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>

#include <algorithm>
#include <array>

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
constexpr int kEventsAtOnce = 64;

// After such an event a descriptor is silent until it is watched again.
constexpr std::uint32_t kOnceReadable = EPOLLIN | EPOLLONESHOT;

// The event data of the two descriptors that are not clients, whose data are their addresses.
constexpr std::uint64_t kListener = 0;
constexpr std::uint64_t kStopping = 1;

std::uint64_t tagOf(const void* client) { return reinterpret_cast<std::uintptr_t>(client); }

}  // namespace

Connections::Connections(const std::string& socketPath)
    : poll_(epoll_create1(EPOLL_CLOEXEC)), stopping_(eventfd(0, EFD_CLOEXEC)) {
  if (const int error = listener_.listen(socketPath)) {
    raise(Error::Listen, socketPath, os::errorText(error));
  }
  if (!watch(EPOLL_CTL_ADD, listener_.descriptor(), EPOLLIN, kListener) ||
      !watch(EPOLL_CTL_ADD, stopping_.get(), EPOLLIN, kStopping)) {
    raise(Error::Listen, socketPath, os::errorText(errno));
  }
  reader_ = std::jthread([this](const std::stop_token& stopping) { read(stopping); });
}

bool Connections::watch(int operation, int descriptor, std::uint32_t events, std::uint64_t tag) {
  epoll_event event{.events = events, .data = {.u64 = tag}};
  return epoll_ctl(poll_.get(), operation, descriptor, &event) == 0;
}

os::Socket* Connections::next() {
  std::unique_lock lock(mutex_);
  hasRequest_.wait(lock, [&] { return stopped_ || !ready_.empty(); });
  if (stopped_) return nullptr;
  Client* client = ready_.front();
  ready_.pop_front();
  return client;
}

void Connections::keep(os::Socket& connection) {
  // Passing through the mutex hands what this task did to the connection to the reader, or to the
  // next task.
  const std::lock_guard lock(mutex_);
  auto& client = static_cast<Client&>(connection);
  client.hasTask = false;
  client.setInputDeadline(std::nullopt);
  client.limitWaitsToSend(std::nullopt);
  client.requestEnd.restart();
  // The next request may have been read ahead, in part or whole.
  lookAtRequest(client, client.requestEnd.look(client.readAhead()));
}

void Connections::drop(os::Socket& connection) {
  const std::lock_guard lock(mutex_);
  forget(static_cast<Client&>(connection));
}

void Connections::stop() {
  const std::lock_guard lock(mutex_);
  stopped_ = true;
  eventfd_write(stopping_.get(), 1);
  hasRequest_.notify_all();
}

// The reading thread: accepts connections, collects their requests, and drops the late ones.
void Connections::read(const std::stop_token& stopping) {
  std::array<epoll_event, kEventsAtOnce> events;
  while (!stopping.stop_requested()) {
    const int timeout = [&] {
      const std::lock_guard lock(mutex_);
      return untilFirstDeadline();
    }();
    const int count = epoll_wait(poll_.get(), events.data(), kEventsAtOnce, timeout);
    bool hasDescriptorsLeft = true;
    {
      const std::lock_guard lock(mutex_);
      if (stopped_) return;
      for (int i = 0; i < count; ++i) {
        const std::uint64_t tag = events[i].data.u64;
        if (tag == kStopping) return;
        if (tag == kListener) {
          hasDescriptorsLeft = acceptAll();
        } else {
          readFrom(*reinterpret_cast<Client*>(static_cast<std::uintptr_t>(tag)));
        }
      }
      dropLate();
    }
    if (!hasDescriptorsLeft) os::sleepFor(kPauseWithoutDescriptors);
  }
}

// False when the server is out of descriptors, or cannot accept for another reason.
bool Connections::acceptAll() {
  for (;;) {
    os::Descriptor accepted;
    const int error = listener_.accept(accepted);
    if (error != 0) return error == EAGAIN;
    const int descriptor = accepted.get();
    Client& client = open_.try_emplace(descriptor, std::move(accepted), kStallLimit).first->second;
    if (!watch(EPOLL_CTL_ADD, descriptor, kOnceReadable, tagOf(&client))) open_.erase(descriptor);
  }
}

void Connections::readFrom(Client& client) {
  const int error = client.readAvailable(kMostCollected);
  const StreamEnd::Seen seen = client.requestEnd.look(client.readAhead());
  // Gone, or broken, before its request was whole.
  if (error != 0 && seen != StreamEnd::Seen::Whole) return forget(client);
  lookAtRequest(client, seen);
}

// Gives a whole request to a task; otherwise waits for more of it.
void Connections::lookAtRequest(Client& client, StreamEnd::Seen seen) {
  const ByteView request = client.readAhead();
  if (!request.empty() && !client.inputDeadline()) {
    client.setInputDeadline(os::Deadline(kRequestLimit));
  }
  // What makes no sense goes to a task as well, which answers it with its error.
  if (seen != StreamEnd::Seen::Part || request.size() >= kMostCollected) {
    client.hasTask = true;
    client.limitWaitsToSend(kReplyLimit);
    ready_.push_back(&client);
    hasRequest_.notify_one();
  } else if (!watch(EPOLL_CTL_MOD, client.descriptor(), kOnceReadable, tagOf(&client))) {
    forget(client);
  }
}

void Connections::dropLate() {
  std::vector<Client*> late;
  for (auto& [descriptor, client] : open_) {
    if (!client.hasTask && client.inputDeadline() && client.inputDeadline()->expired()) {
      late.push_back(&client);
    }
  }
  for (Client* client : late) {
    logLine("ornserver", "dropped a client that had stalled: its request was not whole in time");
    forget(*client);
  }
}

// In milliseconds, for epoll_wait: -1 when no request is arriving.
int Connections::untilFirstDeadline() const {
  std::optional<std::chrono::nanoseconds> first;
  for (const auto& [descriptor, client] : open_) {
    if (client.hasTask || !client.inputDeadline()) continue;
    const auto left = client.inputDeadline()->remaining(first.value_or(1min));
    first = std::min(left, first.value_or(left));
  }
  if (!first) return -1;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*first).count());
}

void Connections::forget(Client& client) {
  const int descriptor = client.descriptor();
  watch(EPOLL_CTL_DEL, descriptor, 0, 0);
  open_.erase(descriptor);
}

}  // namespace orn
