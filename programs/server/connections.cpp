// The server's connections, and whose turn it is.
#include "programs/server/connections.h"

#include <malloc.h>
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

// A task waits no longer than this for a client that moves nothing: only a request longer than
// kMostCollected, or a reply longer than kMostHeldReply, makes it wait at all.
constexpr os::Milliseconds kTaskStallLimit = 2s;
constexpr os::Milliseconds kRequestLimit = 30s;
// For the time that a reply may take, in all, to be taken: one that the client reads just fast
// enough never to stall would otherwise hold its memory for as long as it liked.
constexpr os::Milliseconds kReplyLimit = 30s;
// A client that has moved nothing for so long may be dropped to make room for others.
constexpr os::Milliseconds kStalledAfter = 100ms;
constexpr os::Milliseconds kPauseWithoutDescriptors = 100ms;
constexpr os::Milliseconds kBetweenTrims = 1s;

// A reply waits for the client in memory up to this much; beyond it the task waits as it goes.
constexpr std::size_t kMostHeldReply = 4 << 20;
// The first bytes of every request are read whatever the budget, up to this much beyond it.
constexpr std::size_t kFirstPiece = os::ByteQueue::kFromHeap;
constexpr std::size_t kFirstPieces = 16 << 20;
// A turn reads so much at most, so that one client does not take all the room there is while it
// is read.
constexpr std::size_t kReadAtOnce = 1 << 20;
// A client that waits for room goes on with each so much that is free.
constexpr std::size_t kRoomToGoOn = 256 << 10;
// After this much has been given back, what the heap keeps of it goes back to the system.
constexpr std::size_t kGivenBackToTrim = 16 << 20;
// What a client takes beyond its bytes, roughly.
constexpr std::size_t kClientItself = 1024;

constexpr std::uint32_t kOnceReadable = EPOLLIN | EPOLLONESHOT;
constexpr std::uint32_t kOnceWritable = EPOLLOUT | EPOLLONESHOT;

// The event data of the descriptors that are not clients. Clients count on from there.
constexpr std::uint64_t kListener = 0;
constexpr std::uint64_t kStopping = 1;
constexpr std::uint64_t kTimer = 2;
constexpr std::uint64_t kFirstClient = 3;

DropLog::Time now() { return std::chrono::steady_clock::now(); }

DropLog::Time after(DropLog::Time from, os::Milliseconds duration) {
  return from + std::chrono::duration_cast<DropLog::Time::duration>(os::scaled(duration));
}

}  // namespace

Connections::Connections(const std::string& socketPath, std::size_t budget, Most mostClients,
                         std::size_t mostLongRequests)
    : poll_(epoll_create1(EPOLL_CLOEXEC)),
      stopping_(eventfd(0, EFD_CLOEXEC)),
      timer_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)),
      nextTag_(kFirstClient),
      budget_(budget),
      roomToGoOn_(std::min(kRoomToGoOn, budget / 16)),
      mostClients_(std::move(mostClients)),
      mostLongRequests_(std::max<std::size_t>(mostLongRequests, 1)),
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

// After such an event a client's descriptor is silent until it is watched again, so that exactly
// one task takes it. A client that cannot be watched is of no further use.
bool Connections::watchFor(Client& client, std::uint32_t events) {
  if (watch(EPOLL_CTL_MOD, client.descriptor(), events, client.tag)) return true;
  forget(client);
  return false;
}

// Between two requests a task watches, with every other free task, for whatever comes next: it
// accepts connections, reads the requests that are arriving, sends the replies that wait, and
// drops the late ones, until it finds a request to serve.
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
    // Outside the lock, as it walks the whole heap.
    if (onTimer()) {
      lock.unlock();
      malloc_trim(0);
    }
    return nullptr;
  }
  // A client that was dropped after its event came is gone from the map, and its tag with it.
  const auto found = open_.find(tag);
  if (found == open_.end()) return nullptr;
  Client& client = found->second;
  // A reply that cannot go, as the client has gone, fails at once.
  return client.isReplying ? sendTo(client, lock) : readFrom(client, lock);
}

void Connections::keep(os::Socket& connection) {
  // Passing through the mutex hands what this task did to the connection to whichever task
  // takes it next.
  const std::lock_guard lock(mutex_);
  auto& client = static_cast<Client&>(connection);
  endLong(client);
  client.hasTask = false;
  client.setInputDeadline(std::nullopt);
  client.limitWaitsToSend(std::nullopt);
  client.requestEnd.restart();
  client.requestBegan.reset();
  // An idle connection holds no memory for the request that it may send one day.
  client.releaseInput();
  if (client.hasOutput()) {
    client.isReplying = true;
    client.replyDeadline = os::Deadline(kReplyLimit);
    client.lastMoved = now();
    wakeAt(client.replyDeadline->end());
    count(client);
    if (watchFor(client, kOnceWritable)) makeRoom();
  } else if (afterReply(client)) {
    ready_.push_back(&client);
  }
}

void Connections::drop(os::Socket& connection, std::optional<Why> why) {
  const std::lock_guard lock(mutex_);
  forget(static_cast<Client&>(connection), why);
  makeRoom();
}

void Connections::stop() {
  const std::lock_guard lock(mutex_);
  stopped_ = true;
  eventfd_write(stopping_.get(), 1);
}

// False when the server is out of descriptors, or cannot accept for another reason.
bool Connections::acceptAll() {
  const auto outOfDescriptors = [&] {
    dropLog_.dropped(Why::NoDescriptors);
    wakeAt(dropLog_.flush());
    return false;
  };
  const std::size_t most = mostClients_();
  for (;;) {
    if (open_.size() >= most) {
      if (!listener_.hasWaiting()) return true;
      if (!dropIdlest()) return outOfDescriptors();
    }
    os::Descriptor accepted;
    const int error = listener_.accept(accepted);
    if (error == EMFILE || error == ENFILE) {
      if (dropIdlest()) continue;
      return outOfDescriptors();
    }
    if (error != 0) return error == EAGAIN;
    const int descriptor = accepted.get();
    const std::uint64_t tag = nextTag_++;
    Client& client =
        open_.try_emplace(tag, tag, std::move(accepted), kTaskStallLimit).first->second;
    client.drawFrom(stock_);
    client.holdOutput(kMostHeldReply);
    client.lastMoved = now();
    if (!watch(EPOLL_CTL_ADD, descriptor, kOnceReadable, tag)) {
      open_.erase(tag);
      continue;
    }
    moveTo(Line::Idle, client);
  }
}

// Makes room for a connection: the one idle longest goes, or failing that, the client that has
// gone longest without moving anything, if it has stalled. False when none may go.
bool Connections::dropIdlest() {
  // One that a task reads is no longer idle, though it has yet to leave the line, nor is one whose
  // request waits in its socket; and one just accepted, or just answered, may be about to send.
  const auto idlest =
      std::ranges::find_if(idle_, [&](const Client* client) { return isStalled(*client); });
  Client* dropped = idlest != idle_.end() ? *idlest : nullptr;
  if (dropped == nullptr && !holding_.empty() && isStalled(*holding_.front())) {
    dropped = holding_.front();
  }
  if (dropped == nullptr) return false;
  forget(*dropped, Why::ForDescriptors);
  return true;
}

// Whether it has moved nothing for a while, of itself: one whose bytes wait in its socket has not
// stopped sending, as the server is behind it.
bool Connections::isStalled(const Client& client) const {
  return !client.isBusy && now() >= after(client.lastMoved, kStalledAfter) &&
         (client.isReplying || !client.hasUnreadInput());
}

// How much may be read from the client now: the room that is left, unless clients whose requests
// began earlier wait for it. The first bytes of a request are read in any case, within bounds.
std::size_t Connections::allowance(const Client& client) const {
  if (overdraft_ == &client) return kReadAtOnce;
  const bool othersFirst =
      !waiting_.empty() && (!client.requestBegan || waiting_.begin()->first < *client.requestBegan);
  const std::size_t room = held_ < budget_ && !othersFirst ? budget_ - held_ : 0;
  const bool isFirst = client.counted == 0 && held_ < budget_ + kFirstPieces;
  return std::max(room, isFirst ? kFirstPiece : 0);
}

// The client, when its request is there for this task to serve. The lock is let go while what has
// arrived is copied, as that may be many MiB. No one else touches the client meanwhile: its
// descriptor is not watched until it is watched again below, a task that would drop it leaves
// that to this one, and its place in the map does not move.
Connections::Client* Connections::readFrom(Client& client, std::unique_lock<std::mutex>& lock) {
  const std::size_t room = allowance(client);
  if (room == 0) {
    waitForRoom(client);
    return nullptr;
  }
  const std::size_t allowed = std::min(room, kReadAtOnce);
  const std::size_t before = client.readAhead().size();
  const std::size_t most = std::min(kMostCollected, before + allowed);
  held_ += allowed;  // so that the reads of other tasks meanwhile leave it
  client.isBusy = true;
  lock.unlock();
  const int error = client.readAvailable(most);
  const StreamEnd::Seen seen = client.requestEnd.look(client.readAhead());
  lock.lock();
  held_ -= allowed;
  client.isBusy = false;
  if (client.dropAfterBusy) {
    forget(client, client.dropAfterBusy);
    return nullptr;
  }
  // Gone, or broken, before its request was whole.
  if (error != 0 && seen != StreamEnd::Seen::Whole) {
    forget(client, error == ENOMEM ? std::optional(Why::NoMemory) : std::nullopt);
    makeRoom();
    return nullptr;
  }
  if (client.readAhead().size() > before) {
    client.lastMoved = now();
    if (!client.requestBegan) client.requestBegan = client.lastMoved;
    if (client.line == Line::Holding) moveTo(Line::Holding, client);
  }
  // Short of room, it read all it could; else all there was, or its share of a turn.
  const bool waitsForRoom =
      client.readAhead().size() >= most && allowed == room && overdraft_ != &client;
  return lookAtRequest(client, seen, waitsForRoom) ? &client : nullptr;
}

// True when the request is whole, and the client now has a task; otherwise it waits for more, or
// for room to read more.
bool Connections::lookAtRequest(Client& client, StreamEnd::Seen seen, bool waitsForRoom) {
  const ByteView request = client.readAhead();
  if (!request.empty()) startDeadline(client);
  // What makes no sense goes to a task as well, which answers it with its error.
  if (seen != StreamEnd::Seen::Part) return toTask(client, false);
  if (request.size() >= kMostCollected) {
    if (longRequests_ < mostLongRequests_) return toTask(client, true);
    // It holds all it may of the budget, and its time runs on meanwhile.
    if (overdraft_ == &client) overdraft_ = nullptr;
    count(client);
    moveTo(Line::None, client);
    client.waitsForTask = true;
    waitingForTask_.push_back(&client);
    return false;
  }
  count(client);
  if (waitsForRoom) {
    waitForRoom(client);
  } else if (!watchFor(client, kOnceReadable)) {
    return false;
  }
  makeRoom();  // which may drop this client too
  return false;
}

bool Connections::toTask(Client& client, bool isLong) {
  if (overdraft_ == &client) overdraft_ = nullptr;
  client.hasTask = true;
  client.isLong = isLong;
  longRequests_ += isLong ? 1 : 0;
  client.limitWaitsToSend(kReplyLimit);
  count(client);
  return true;
}

// A task has done with a long request: the next that waits for one may have it.
void Connections::endLong(Client& client) {
  if (!client.isLong) return;
  client.isLong = false;
  --longRequests_;
  if (waitingForTask_.empty()) return;
  Client& next = *waitingForTask_.front();
  waitingForTask_.pop_front();
  next.waitsForTask = false;
  toTask(next, true);
  ready_.push_back(&next);
}

// Its reply has gone; the next request may have been read ahead, in part or whole.
Connections::Client* Connections::afterReply(Client& client) {
  client.isReplying = false;
  client.lastMoved = now();  // it has just taken the last of its reply
  client.replyDeadline.reset();
  client.releaseOutput();
  const StreamEnd::Seen seen = client.requestEnd.look(client.readAhead());
  return lookAtRequest(client, seen, false) ? &client : nullptr;
}

// Sends what the client takes of its reply. Like a read, outside the lock.
Connections::Client* Connections::sendTo(Client& client, std::unique_lock<std::mutex>& lock) {
  client.isBusy = true;
  lock.unlock();
  const std::size_t before = client.outputSize();
  const int error = client.sendWhatGoes();
  const bool moved = client.outputSize() < before;
  lock.lock();
  client.isBusy = false;
  if (client.dropAfterBusy || error != 0) {
    forget(client, client.dropAfterBusy);
    makeRoom();
    return nullptr;
  }
  if (!client.hasOutput()) return afterReply(client);
  if (moved) {
    client.lastMoved = now();
    moveTo(Line::Holding, client);
  }
  count(client);
  if (watchFor(client, kOnceWritable) && moved) makeRoom();
  return nullptr;
}

// What a client holds of the budget, and its line. A request that a task serves counts twice and
// leaves the lines.
void Connections::count(Client& client) {
  const std::size_t now =
      client.hasTask ? 2 * client.inputRoom() : client.inputRoom() + client.outputRoom();
  if (now < client.counted) gaveBack(client.counted - now);
  held_ = held_ - client.counted + now;
  client.counted = now;
  if (client.placeWaiting || client.waitsForTask) return;
  const Line line = client.hasTask ? Line::None : now > 0 ? Line::Holding : Line::Idle;
  if (line != client.line) moveTo(line, client);
}

// Once enough has been given back, what the heap keeps of it goes too, but not more than once in a
// while, as that walks the whole heap.
void Connections::gaveBack(std::size_t bytes) {
  givenBackSinceTrim_ += bytes;
  if (givenBackSinceTrim_ >= kGivenBackToTrim) wakeAt(after(lastTrim_, kBetweenTrims));
}

// To the end of a line, or out of both.
void Connections::moveTo(Line line, Client& client) {
  const auto lineOf = [&](Line which) { return which == Line::Idle ? &idle_ : &holding_; };
  std::list<Client*>& from = client.line == Line::None ? client.outOfLine : *lineOf(client.line);
  std::list<Client*>& into = line == Line::None ? client.outOfLine : *lineOf(line);
  into.splice(into.end(), from, client.placeInLine);
  client.line = line;
}

// No more is read from it until there is room. Its descriptor is not watched meanwhile, and its
// request's time runs on.
void Connections::waitForRoom(Client& client) {
  moveTo(Line::None, client);
  if (!client.requestBegan) client.requestBegan = now();
  startDeadline(client);
  client.placeWaiting = waiting_.emplace(*client.requestBegan, &client);
}

// While clients wait for room, or the budget is passed, those that have moved nothing for a while
// are dropped, the one that has gone longest first. One whose bytes wait in its socket has not
// stopped: the server is behind it, and will read it. Then those that waited longest go on.
void Connections::makeRoom() {
  const Time at = now();
  const auto short_of_room = [&] {
    return held_ > budget_ || (!waiting_.empty() && held_ + roomToGoOn_ > budget_);
  };
  for (auto it = holding_.begin(); it != holding_.end() && short_of_room();) {
    Client& client = **it++;
    if (client.isBusy) continue;
    const Time stalledAt = after(client.lastMoved, kStalledAfter);
    if (at < stalledAt) {
      wakeAt(stalledAt);
      break;
    }
    if (client.isReplying || !client.hasUnreadInput()) forget(client, Why::OverBudget);
  }
  for (std::size_t free = held_ < budget_ ? budget_ - held_ : 0;
       !waiting_.empty() && free >= roomToGoOn_; free -= roomToGoOn_) {
    goOn(*waiting_.begin()->second);
  }
  // The clients that hold the room may all be waiting for more, or served, with none that could
  // still finish or stall. Then the request that began first goes on beyond the budget, so that one
  // of them always comes whole and gives its room back; but only one at a time, and not while the
  // first bytes of new requests are already past it.
  const auto noneCouldGiveWay = [&] {
    return std::ranges::all_of(holding_, [](const Client* client) { return client->isBusy; });
  };
  if (overdraft_ == nullptr && !waiting_.empty() && short_of_room() &&
      held_ < budget_ + kFirstPieces && noneCouldGiveWay()) {
    overdraft_ = waiting_.begin()->second;
    goOn(*overdraft_);
  }
}

void Connections::goOn(Client& client) {
  waiting_.erase(*client.placeWaiting);
  client.placeWaiting.reset();
  client.lastMoved = now();  // it stood still for the server, not of itself
  moveTo(client.counted > 0 ? Line::Holding : Line::Idle, client);
  watchFor(client, kOnceReadable);
}

// The limit counts from the request's first byte.
void Connections::startDeadline(Client& client) {
  if (client.inputDeadline()) return;
  client.setInputDeadline(os::Deadline(kRequestLimit));
  wakeAt(client.inputDeadline()->end());
}

// Drops the clients whose requests are late, or whose replies were not taken in time, and writes
// the lines of the log that are due. True when the heap is to give back what it keeps.
bool Connections::onTimer() {
  std::uint64_t expirations = 0;
  [[maybe_unused]] const ssize_t count = ::read(timer_.get(), &expirations, sizeof expirations);
  timerAt_.reset();
  std::vector<Client*> late;
  std::optional<Time> first;
  for (auto& [tag, client] : open_) {
    const std::optional<os::Deadline>& deadline =
        client.isReplying ? client.replyDeadline : client.inputDeadline();
    if (client.hasTask || !deadline || client.dropAfterBusy) continue;
    if (!deadline->expired()) {
      first = std::min(deadline->end(), first.value_or(deadline->end()));
    } else if (client.isBusy) {
      client.dropAfterBusy = client.isReplying ? Why::Stalled : Why::RequestTimeUp;
    } else {
      late.push_back(&client);
    }
  }
  for (Client* client : late)
    forget(*client, client->isReplying ? Why::Stalled : Why::RequestTimeUp);
  setTimer(first);
  makeRoom();
  wakeAt(dropLog_.flush());

  if (givenBackSinceTrim_ < kGivenBackToTrim) return false;
  const Time at = now();
  if (at < after(lastTrim_, kBetweenTrims)) {
    wakeAt(after(lastTrim_, kBetweenTrims));
    return false;
  }
  givenBackSinceTrim_ = 0;
  lastTrim_ = at;
  return true;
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
  endLong(client);
  if (client.waitsForTask) std::erase(waitingForTask_, &client);
  if (why) {
    dropLog_.dropped(*why);
    wakeAt(dropLog_.flush());
  }
  if (overdraft_ == &client) overdraft_ = nullptr;
  held_ -= client.counted;
  gaveBack(client.counted + kClientItself);
  moveTo(Line::None, client);
  if (client.placeWaiting) waiting_.erase(*client.placeWaiting);
  watch(EPOLL_CTL_DEL, client.descriptor(), 0, 0);
  open_.erase(client.tag);
}

}  // namespace orn
