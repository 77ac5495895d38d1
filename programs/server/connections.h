// The server's connections, and whose turn it is.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "code/headers/protocol/chunk_header.h"
#include "platform/os/socket.h"

namespace orn {

// A connection occupies no task while it is idle, nor while its request is still arriving: one
// reading thread collects what comes in. Once a request is whole, or its first MiB is there, the
// connection is given to exactly one task, for that request, and then queues up behind the others.
// A request has a limit for the whole of its arrival, and a reply one for the time that its task
// waits for the client to take it; a client that does not keep them is dropped.
class Connections {
 public:
  explicit Connections(const std::string& socketPath);  // raises Error::Listen
  Connections(const Connections&) = delete;
  ~Connections() { stop(); }

  // Waits for a connection with a request; null once the server is stopping.
  os::Socket* next();
  // One of these two ends the turn.
  void keep(os::Socket& connection);
  void drop(os::Socket& connection);

  void stop();

 private:
  struct Client : os::Socket {
    using Socket::Socket;

    StreamEnd requestEnd;
    bool hasTask = false;
  };

  void read(const std::stop_token& stopping);
  bool acceptAll();
  void readFrom(Client& client);
  void lookAtRequest(Client& client, StreamEnd::Seen seen);
  void dropLate();
  int untilFirstDeadline() const;
  void forget(Client& client);
  bool watch(int operation, int descriptor, std::uint32_t events, std::uint64_t tag);

  os::Listener listener_;
  os::Descriptor poll_;
  os::Descriptor stopping_;
  std::mutex mutex_;
  std::condition_variable hasRequest_;
  std::map<int, Client> open_;  // by descriptor
  std::deque<Client*> ready_;   // whole requests, in the order in which they came
  bool stopped_ = false;
  std::jthread reader_;  // last, so that it ends before the rest goes
};

}  // namespace orn
