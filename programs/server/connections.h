// The server's connections, and whose turn it is.
#pragma once

#include <map>
#include <mutex>

#include "platform/os/socket.h"

namespace orn {

// An idle connection occupies no task. One that has something to say is given to exactly one task,
// for one request, and then queues up behind the others.
class Connections {
 public:
  explicit Connections(const std::string& socketPath);  // raises Error::Listen

  // Waits for a connection with a request; null once the server is stopping.
  os::Socket* next();
  // One of these two ends the turn.
  void keep(os::Socket& connection);
  void drop(os::Socket& connection);

  void stop();

 private:
  struct Client : os::Socket {
    using Socket::Socket;

    // Its next turn may begin, and end in closing it, before the call that allowed it has returned.
    std::mutex handingOn;
  };

  void acceptOne();
  bool watch(int operation, int descriptor, std::uint32_t events);

  os::Listener listener_;
  os::Descriptor poll_;
  os::Descriptor stopping_;
  std::mutex mutex_;
  std::map<int, Client> open_;  // by descriptor
  bool stopped_ = false;
};

}  // namespace orn
