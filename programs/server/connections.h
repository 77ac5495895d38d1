// The server's connections, and whose turn it is.
#pragma once

#include <deque>
#include <list>
#include <map>
#include <mutex>

#include "code/headers/protocol/chunk_header.h"
#include "platform/os/socket.h"
#include "programs/server/drop_log.h"

namespace orn {

// A connection occupies no task while it is idle, nor while its request is still arriving: the
// tasks that have nothing to do take turns at watching every connection, and read what comes in.
// Whichever of them finds a request whole, or its first MiB there, serves it, so that a request
// wakes one thread. After that request the connection queues up behind the others again. A
// request has a limit for the whole of its arrival, and a reply one for the time that its task
// waits for the client to take it; a client that does not keep them is dropped.
//
// The requests that are arriving, and have no task yet, share one budget of memory, which counts
// the pages that their bytes really take. Whenever they would hold more, the clients that have gone
// longest without sending anything are dropped until the rest fit. A client that sends its request
// without pause is never the one to go while others hold requests that have stopped arriving, and
// no request waits for room: a short one is read whole at once.
class Connections {
 public:
  static constexpr std::size_t kRequestBudget = std::size_t{256} << 20;
  using Why = DropLog::Why;

  // Raises Error::Listen.
  explicit Connections(const std::string& socketPath, std::size_t budget = kRequestBudget);
  Connections(const Connections&) = delete;
  ~Connections() { stop(); }

  // Waits for a connection with a request; null once the server is stopping.
  os::Socket* next();
  // One of these two ends the turn. The log says why a connection was dropped, if it is told.
  void keep(os::Socket& connection);
  void drop(os::Socket& connection, std::optional<Why> why = std::nullopt);

  void stop();

 private:
  using Time = DropLog::Time;

  struct Client : os::Socket {
    Client(std::uint64_t tag, os::Descriptor socket, os::Milliseconds stallLimit)
        : Socket(std::move(socket), stallLimit), tag(tag) {}

    const std::uint64_t tag;  // never used twice, unlike descriptors
    StreamEnd requestEnd;
    bool hasTask = false;
    bool isBeingRead = false;  // by a task, outside the lock
    std::optional<Why> dropAfterReading;
    std::size_t counted = 0;             // of the budget
    std::list<Client*>* line = nullptr;  // one of the two below, if any
    std::list<Client*>::iterator placeInLine;
  };

  Client* takeEvent(std::uint64_t tag);
  Client* readFrom(Client& client, std::unique_lock<std::mutex>& lock);
  bool lookAtRequest(Client& client, StreamEnd::Seen seen);
  void count(Client& client);
  void keepWithinBudget();
  void moveTo(std::list<Client*>* line, Client& client);
  void startDeadline(Client& client);
  void onTimer();
  void wakeAt(std::optional<Time> at);
  void setTimer(std::optional<Time> at);
  bool acceptAll();
  void forget(Client& client, std::optional<Why> why = std::nullopt);
  bool watch(int operation, int descriptor, std::uint32_t events, std::uint64_t tag);

  os::Listener listener_;
  os::Descriptor poll_;
  os::Descriptor stopping_;
  os::Descriptor timer_;  // for the first request to run out of time, and the log's next line
  std::mutex mutex_;
  os::MappingStock stock_;                // for the requests of the clients, so before them
  std::map<std::uint64_t, Client> open_;  // by tag
  std::uint64_t nextTag_;
  std::deque<Client*> ready_;  // whole requests that were read ahead with the one before
  // The clients whose requests are arriving and hold memory, each in the order in which bytes last
  // came from them: first those that may have stopped sending since, then those whose sockets were
  // seen to hold more.
  std::list<Client*> mayHaveStopped_;
  std::list<Client*> stillSending_;
  const std::size_t budget_;
  std::size_t held_ = 0;  // by the clients in line
  DropLog dropLog_;
  std::optional<Time> timerAt_;
  bool stopped_ = false;
};

}  // namespace orn
