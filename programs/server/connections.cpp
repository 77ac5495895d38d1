// The server's connections, and whose turn it is.
#include "programs/server/connections.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>

#include "platform/os/file.h"
#include "platform/services/errors.h"

namespace orn {
namespace {

using namespace std::chrono_literals;

constexpr os::Milliseconds kStallLimit = 30s;
constexpr os::Milliseconds kPauseWithoutDescriptors = 100ms;

// After such an event a descriptor is silent until it is watched again.
constexpr std::uint32_t kOnceReadable = EPOLLIN | EPOLLONESHOT;

}  // namespace

Connections::Connections(const std::string& socketPath)
    : poll_(epoll_create1(EPOLL_CLOEXEC)), stopping_(eventfd(0, EFD_CLOEXEC)) {
  if (const int error = listener_.listen(socketPath)) {
    raise(Error::Listen, socketPath, os::errorText(error));
  }
  if (!watch(EPOLL_CTL_ADD, listener_.descriptor(), kOnceReadable) ||
      !watch(EPOLL_CTL_ADD, stopping_.get(), EPOLLIN)) {
    raise(Error::Listen, socketPath, os::errorText(errno));
  }
}

bool Connections::watch(int operation, int descriptor, std::uint32_t events) {
  epoll_event event{.events = events, .data = {.fd = descriptor}};
  return epoll_ctl(poll_.get(), operation, descriptor, &event) == 0;
}

os::Socket* Connections::next() {
  for (;;) {
    epoll_event event;
    if (epoll_wait(poll_.get(), &event, 1, -1) != 1) continue;
    const int descriptor = event.data.fd;
    if (descriptor == listener_.descriptor()) {
      acceptOne();
      continue;
    }
    const std::lock_guard lock(mutex_);
    return stopped_ ? nullptr : &open_.at(descriptor);
  }
}

void Connections::acceptOne() {
  os::Descriptor accepted;
  const int error = listener_.accept(accepted);
  if (error == 0) {
    const int descriptor = accepted.get();
    const std::lock_guard lock(mutex_);
    open_.try_emplace(descriptor, std::move(accepted), kStallLimit);
    if (!watch(EPOLL_CTL_ADD, descriptor, kOnceReadable)) open_.erase(descriptor);
  } else if (error != EAGAIN) {
    os::sleepFor(kPauseWithoutDescriptors);
  }
  watch(EPOLL_CTL_MOD, listener_.descriptor(), kOnceReadable);
}

void Connections::keep(os::Socket& connection) {
  // A request that was read ahead makes the socket no longer readable, but it can be written to.
  const std::uint32_t events = kOnceReadable | (connection.hasReadAhead() ? +EPOLLOUT : 0U);
  const int descriptor = connection.descriptor();
  // Passing through the mutex hands what this task did to the connection to the next one.
  std::unique_lock(mutex_).unlock();
  std::unique_lock handingOn(static_cast<Client&>(connection).handingOn);
  const bool watched = watch(EPOLL_CTL_MOD, descriptor, events);
  handingOn.unlock();
  if (!watched) drop(connection);
}

void Connections::drop(os::Socket& connection) {
  const int descriptor = connection.descriptor();
  std::unique_lock(static_cast<Client&>(connection).handingOn).unlock();
  watch(EPOLL_CTL_DEL, descriptor, 0);
  const std::lock_guard lock(mutex_);
  open_.erase(descriptor);
}

void Connections::stop() {
  const std::lock_guard lock(mutex_);
  stopped_ = true;
  eventfd_write(stopping_.get(), 1);
}

}  // namespace orn
