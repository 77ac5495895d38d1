// The server's connections, and whose turn it is.
#pragma once

#include <deque>
#include <functional>
#include <limits>
#include <list>
#include <map>
#include <mutex>

#include "code/headers/protocol/chunk_header.h"
#include "platform/os/socket.h"
#include "programs/server/drop_log.h"

namespace orn {

// A connection occupies no task while it is idle, while its request is arriving, nor while its
// reply waits for the client to take it: the tasks that have nothing to do take turns at watching
// every connection, read what comes in and send what waits to go. Whichever of them finds a
// request whole serves it, so that a request wakes one thread, and its reply is left to go as the
// client takes it. After that the connection queues up behind the others again. Only a request
// longer than kMostCollected goes to a task before it is whole; the task reads the rest, and drops
// a client that keeps it waiting for a short while. At most `mostLongRequests` tasks do that at
// once, so that a few clients that send such requests slowly leave the other tasks to the rest. A
// request has a limit for the whole of its arrival, and a reply one for the time that it waits to
// be taken; a client that does not keep them is dropped.
//
// The requests and replies that wait share one budget of memory, which counts the pages that their
// bytes really take, and a request that a task serves counts twice, as the command reads a copy of
// it. When the budget is spent, no more is read from the clients whose requests are arriving: they
// wait for room, the request that began first the first to go on, and meanwhile the clients that
// have neither sent nor taken anything for a while are dropped, the one that has gone longest
// first. Should all the room be held by requests that wait for more, the one that began first
// may pass the budget, by one request at most, so that they never wait for each other. So a client
// that sends its request without pause is never dropped for room, however many do the same, and one
// that stops is. Only the first bytes of a request, enough for a short one, are read whatever the
// budget, so that a search waits for nobody.
//
// Each connection takes a descriptor, and the tasks need some of their own for the files of the
// indexes. So the server keeps at most `mostClients()` connections, asked whenever one arrives, and
// makes room for one beyond them by dropping the one that has been idle longest, or failing that a
// client that has stalled; with none of either, new ones wait.
class Connections {
 public:
  static constexpr std::size_t kBudget = std::size_t{256} << 20;
  static constexpr std::size_t kMostCollected = std::size_t{32} << 20;
  using Why = DropLog::Why;

  // Raises Error::Listen.
  using Most = std::function<std::size_t()>;
  explicit Connections(
      const std::string& socketPath, std::size_t budget = kBudget,
      Most mostClients = [] { return std::numeric_limits<std::size_t>::max(); },
      std::size_t mostLongRequests = std::numeric_limits<std::size_t>::max());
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
  enum class Line { None, Idle, Holding };

  struct Client : os::Socket {
    Client(std::uint64_t tag, os::Descriptor socket, os::Milliseconds stallLimit)
        : Socket(std::move(socket), stallLimit), tag(tag) {}

    const std::uint64_t tag;  // never used twice, unlike descriptors
    StreamEnd requestEnd;
    bool hasTask = false;
    bool isLong = false;        // a task reads the rest of its request
    bool waitsForTask = false;  // for one to read the rest, as others already do
    bool isReplying = false;    // its reply waits for it, without a task
    bool isBusy = false;        // a task reads from it or sends to it, outside the lock
    std::optional<Why> dropAfterBusy;
    std::size_t counted = 0;  // of the budget
    Time lastMoved{};         // when it last sent or took something
    std::optional<Time> requestBegan;
    std::optional<os::Deadline> replyDeadline;
    Line line = Line::None;
    // Its place in a line moves between the lines and this list of its own, which holds it while
    // it is in none, so that moving it allocates nothing.
    std::list<Client*> outOfLine{this};
    std::list<Client*>::iterator placeInLine = outOfLine.begin();
    std::optional<std::multimap<Time, Client*>::iterator> placeWaiting;
  };

  Client* takeEvent(std::uint64_t tag);
  Client* readFrom(Client& client, std::unique_lock<std::mutex>& lock);
  Client* sendTo(Client& client, std::unique_lock<std::mutex>& lock);
  bool lookAtRequest(Client& client, StreamEnd::Seen seen, bool waitsForRoom);
  Client* afterReply(Client& client);
  bool toTask(Client& client, bool isLong);
  void endLong(Client& client);
  void count(Client& client);
  void gaveBack(std::size_t bytes);
  void moveTo(Line line, Client& client);
  void waitForRoom(Client& client);
  void makeRoom();
  void goOn(Client& client);
  std::size_t allowance(const Client& client) const;
  void startDeadline(Client& client);
  bool onTimer();
  void wakeAt(std::optional<Time> at);
  void setTimer(std::optional<Time> at);
  bool acceptAll();
  bool dropIdlest();
  bool isStalled(const Client& client) const;
  void forget(Client& client, std::optional<Why> why = std::nullopt);
  bool watch(int operation, int descriptor, std::uint32_t events, std::uint64_t tag);
  bool watchFor(Client& client, std::uint32_t events);

  os::Listener listener_;
  os::Descriptor poll_;
  os::Descriptor stopping_;
  os::Descriptor timer_;  // for the first limit to run out, and the log's next line
  std::mutex mutex_;
  os::MappingStock stock_;                // for the bytes of the clients, so before them
  std::map<std::uint64_t, Client> open_;  // by tag
  std::uint64_t nextTag_;
  std::deque<Client*> ready_;  // whole requests that were read ahead with the one before
  // The idle connections, the one idle longest first; and the clients whose bytes are arriving or
  // waiting to go and hold memory, in the order in which bytes last moved between them and the
  // server.
  std::list<Client*> idle_;
  std::list<Client*> holding_;
  std::multimap<Time, Client*> waiting_;  // for room, by when their requests began
  Client* overdraft_ = nullptr;           // whose request may pass the budget
  std::deque<Client*> waitingForTask_;    // with long requests, in the order of their arrival
  std::size_t longRequests_ = 0;          // that tasks read
  const std::size_t budget_;
  const std::size_t roomToGoOn_;
  const Most mostClients_;
  const std::size_t mostLongRequests_;
  std::size_t held_ = 0;  // by the clients, and the reads under way
  std::size_t givenBackSinceTrim_ = 0;
  Time lastTrim_{};
  DropLog dropLog_;
  std::optional<Time> timerAt_;
  bool stopped_ = false;
};

}  // namespace orn
