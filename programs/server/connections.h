// The server's connections, and whose turn it is.
#pragma once

#include <deque>
#include <map>
#include <mutex>

#include "code/headers/protocol/chunk_header.h"
#include "platform/os/socket.h"

namespace orn {

// A connection occupies no task while it is idle, nor while its request is still arriving: the
// tasks that have nothing to do take turns at watching every connection, and read what comes in.
// Whichever of them finds a request whole, or its first MiB there, serves it, so that a request
// wakes one thread. After that request the connection queues up behind the others again. A
// request has a limit for the whole of its arrival, and a reply one for the time that its task
// waits for the client to take it; a client that does not keep them is dropped.
//
// The requests that are arriving, and have no task yet, share one budget of memory. Whenever they
// would hold more, the clients whose unfinished requests hold the most are dropped until they fit,
// so that no client is kept waiting for room: a short request is read whole at once.
class Connections {
 public:
  static constexpr std::size_t kRequestBudget = std::size_t{256} << 20;
  // What the log says of a client whose request took longer than its limit to be read whole,
  // whether the client was slow to send it or the server to read it.
  static constexpr char kRequestTimeUp[] =
      "dropped a client: the time for its request ran out before the server had read it whole";

  // Raises Error::Listen.
  explicit Connections(const std::string& socketPath, std::size_t budget = kRequestBudget);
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
    Client(std::uint64_t tag, os::Descriptor socket, os::Milliseconds stallLimit)
        : Socket(std::move(socket), stallLimit), tag(tag) {}

    const std::uint64_t tag;  // never used twice, unlike descriptors
    StreamEnd requestEnd;
    bool hasTask = false;
    std::size_t counted = 0;  // of the budget
  };

  Client* takeEvent(std::uint64_t tag);
  bool acceptAll();
  bool readFrom(Client& client);
  bool lookAtRequest(Client& client, StreamEnd::Seen seen);
  void count(Client& client);
  void keepWithinBudget();
  void startDeadline(Client& client);
  void dropLate();
  void armTimer(std::optional<std::chrono::steady_clock::time_point> at);
  void forget(Client& client);
  bool watch(int operation, int descriptor, std::uint32_t events, std::uint64_t tag);

  os::Listener listener_;
  os::Descriptor poll_;
  os::Descriptor stopping_;
  os::Descriptor timer_;  // runs out at the first deadline of a request that is arriving
  std::mutex mutex_;
  std::map<std::uint64_t, Client> open_;  // by tag
  std::uint64_t nextTag_;
  std::deque<Client*> ready_;  // whole requests that were read ahead with the one before
  const std::size_t budget_;
  std::size_t held_ = 0;  // by the clients that have no task
  bool timerArmed_ = false;
  bool stopped_ = false;
};

}  // namespace orn
