// Unix stream sockets.
#include "platform/os/socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>

#include "platform/os/file_name.h"

namespace orn::os {
namespace {

using namespace std::chrono;

constexpr std::size_t kReadAhead = ByteQueue::kFromHeap;
constexpr std::size_t kMostCollected = 32 * 1024;

// An address holds about a hundred bytes, so it names the directory by a descriptor.
int attachAt(const std::string& path, const Descriptor& socket,
             int (*attach)(int, const sockaddr*, socklen_t)) {
  const OsClFilename name(path);
  const Descriptor directory(open((std::string(name.path()) + ".").c_str(), O_PATH | O_CLOEXEC));
  if (!directory.isOpen()) return errno;
  const std::string shortPath =
      "/proc/self/fd/" + std::to_string(directory.get()) + "/" + std::string(name.fileName());
  sockaddr_un address{.sun_family = AF_UNIX};
  if (shortPath.size() >= sizeof address.sun_path) return ENAMETOOLONG;
  shortPath.copy(address.sun_path, shortPath.size());
  const auto* generic = reinterpret_cast<const sockaddr*>(&address);
  return TEMP_FAILURE_RETRY(attach(socket.get(), generic, sizeof address)) == 0 ? 0 : errno;
}

}  // namespace

int Socket::connect(const std::string& path) {
  *this = Socket(Descriptor(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)), stallLimit_);
  return socket_.isOpen() ? attachAt(path, socket_, ::connect) : errno;
}

int Socket::peerProcessId() const {
  ucred peer{};
  socklen_t size = sizeof peer;
  getsockopt(socket_.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size);
  return peer.pid;
}

int Socket::send(ByteView bytes) {
  if (!output_.append(bytes)) return ENOMEM;
  return output_.size() < kMostCollected ? 0 : flush();
}

int Socket::flush() {
  int error = sendWhatGoes();
  while (error == 0 && output_.size() > mostHeldOutput_) {
    error = await(POLLOUT);
    if (error == 0) error = sendWhatGoes();
  }
  if (output_.empty()) output_.release();
  return error;
}

int Socket::sendWhatGoes() {
  while (!output_.empty()) {
    const ByteView rest = output_.bytes();
    const ssize_t count =
        ::send(socket_.get(), rest.data(), rest.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno == EAGAIN ? 0 : errno;
    output_.consume(static_cast<std::size_t>(count));
  }
  return 0;
}

int Socket::receive(ByteSpan into) {
  while (!into.empty()) {
    std::size_t count = 0;
    if (hasReadAhead()) {
      count = std::min(into.size(), input_.size());
      storeBytes(into, 0, input_.bytes().first(count));
      input_.consume(count);
      // What a long request made it grow to is not kept for the life of the connection, which
      // may wait long for its next request.
      if (input_.isMapped()) input_.release();
    } else if (into.size() >= kReadAhead) {
      if (const int error = readInto(into, count)) return error;
    } else {
      const ByteSpan space = input_.space(kReadAhead);
      if (space.empty()) return ENOMEM;
      std::size_t got = 0;
      if (const int error = readInto(space, got)) return error;
      input_.filled(got);
    }
    into = into.subspan(count);
  }
  return 0;
}

int Socket::readAvailable(std::size_t most) {
  while (input_.size() < most) {
    // Asking for no more than is there already keeps a short request on the heap.
    const ByteSpan space =
        input_.space(std::min(most - input_.size(), std::max(input_.size(), kReadAhead)));
    if (space.empty()) return ENOMEM;
    const ssize_t got =
        TEMP_FAILURE_RETRY(recv(socket_.get(), space.data(), space.size(), MSG_DONTWAIT));
    if (got == 0) return ECONNRESET;
    if (got < 0) return errno == EAGAIN ? 0 : errno;
    input_.filled(static_cast<std::size_t>(got));
  }
  return 0;
}

bool Socket::hasUnreadInput() const {
  int count = 0;
  return ioctl(socket_.get(), FIONREAD, &count) == 0 && count > 0;
}

int Socket::readInto(ByteSpan into, std::size_t& count) {
  if (const int error = flush()) return error;
  // A peer that always has more ready is never waited for, and would otherwise never be late.
  if (inputDeadline_ && inputDeadline_->expired()) return ETIMEDOUT;
  const int flags = stallLimit_ == kPatient ? 0 : MSG_DONTWAIT;
  for (;;) {
    const ssize_t got = TEMP_FAILURE_RETRY(recv(socket_.get(), into.data(), into.size(), flags));
    count = std::max<ssize_t>(got, 0);
    if (got >= 0) return got > 0 ? 0 : ECONNRESET;
    if (const int error = errno == EAGAIN ? await(POLLIN) : errno) return error;
  }
}

int Socket::await(short events) {
  const Deadline stall(stallLimit_);
  const auto began = steady_clock::now();
  // The other bound of this wait: what is left of the input deadline, or of the time that the
  // waits to send may still take.
  std::optional<nanoseconds> bound;
  if (events == POLLIN && inputDeadline_) bound = inputDeadline_->remaining(nanoseconds::max());
  if (events == POLLOUT && sendingWaitsLeft_) bound = *sendingWaitsLeft_;
  const auto remaining = [&] {
    const auto left = stall.remaining(1min);
    return bound ? std::clamp(*bound - (steady_clock::now() - began), nanoseconds{}, left) : left;
  };
  const auto expired = [&] {
    return stall.expired() || (bound && steady_clock::now() - began >= *bound);
  };
  pollfd ready{socket_.get(), events, 0};
  int error = 0;
  while (error == 0 && poll(&ready, 1, ceil<milliseconds>(remaining()).count()) <= 0) {
    if (expired()) error = ETIMEDOUT;
  }
  if (events == POLLOUT && sendingWaitsLeft_) {
    *sendingWaitsLeft_ -= std::min<nanoseconds>(*sendingWaitsLeft_, steady_clock::now() - began);
  }
  return error;
}

int Listener::listen(const std::string& path) {
  close();
  Descriptor made(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  // The file takes the socket's mode, so it is never open to others, not even for a moment.
  if (!made.isOpen() || fchmod(made.get(), 0600) != 0) return errno;
  unlink(path.c_str());
  if (const int error = attachAt(path, made, ::bind)) return error;
  socket_ = std::move(made);
  path_ = path;
  return ::listen(socket_.get(), SOMAXCONN) == 0 ? 0 : errno;
}

int Listener::accept(Descriptor& connection) {
  const int accepted = accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC);
  if (accepted < 0) return errno;
  connection = Descriptor(accepted);
  return 0;
}

bool Listener::hasWaiting() const {
  pollfd waiting{socket_.get(), POLLIN, 0};
  return poll(&waiting, 1, 0) > 0;
}

void Listener::close() {
  if (socket_.isOpen()) unlink(path_.c_str());
  socket_ = {};
}

}  // namespace orn::os
