// Unix stream sockets, at paths of any length. A function that returns `int` answers 0 or an errno
// value.
#pragma once

#include <optional>
#include <string>

#include "platform/os/byte_queue.h"
#include "platform/os/bytes.h"
#include "platform/os/clock.h"
#include "platform/os/descriptor.h"

namespace orn::os {

// One end of a connection. What is sent is collected until `flush` or the next wait for input, and
// input is read ahead, so a small request and its reply take one system call each.
//
// A wait in which nothing moves for the stall limit, a read or a wait for input past the input
// deadline, or a wait to send once the waits to send have taken their limit, is ETIMEDOUT; a
// connection that the other end has closed is ECONNRESET or EPIPE.
class Socket {
 public:
  static constexpr Milliseconds kPatient{-1};

  explicit Socket(Descriptor socket = {}, Milliseconds stallLimit = kPatient)
      : socket_(std::move(socket)), stallLimit_(stallLimit) {}

  [[nodiscard]] int connect(const std::string& path);
  int descriptor() const { return socket_.get(); }
  int peerProcessId() const;  // 0 when unknown
  void setStallLimit(Milliseconds limit) { stallLimit_ = limit; }

  [[nodiscard]] int send(ByteView bytes);
  // Sends what was collected. A socket that may hold output waits only while more than that waits
  // to go, and keeps the rest for `sendWhatGoes`.
  [[nodiscard]] int flush();
  // Sends what the other end takes without waiting. 0 also when it took nothing.
  [[nodiscard]] int sendWhatGoes();
  // Lets the output wait, up to so many bytes, for the other end to take it; 0 waits for all.
  void holdOutput(std::size_t most) { mostHeldOutput_ = most; }
  bool hasOutput() const { return !output_.empty(); }
  std::size_t outputSize() const { return output_.size(); }
  [[nodiscard]] int receive(ByteSpan into);  // fills all of it
  bool hasReadAhead() const { return !input_.empty(); }

  // Reads what has arrived, without waiting, until the read-ahead holds `most` bytes. 0 also when
  // nothing had arrived.
  [[nodiscard]] int readAvailable(std::size_t most);
  // What was read and not yet received.
  ByteView readAhead() const { return input_.bytes(); }
  // The memory that input and output take, to the page.
  std::size_t inputRoom() const { return input_.room(); }
  std::size_t outputRoom() const { return output_.room(); }
  // Give that memory back, unless something waits in it.
  void releaseInput() { input_.release(); }
  void releaseOutput() { output_.release(); }
  // Whether bytes have arrived that were not read yet.
  bool hasUnreadInput() const;
  // Input and output that need a mapping of their own take one from the stock, which must outlive
  // the socket.
  void drawFrom(MappingStock& stock) {
    input_.drawFrom(stock);
    output_.drawFrom(stock);
  }

  // Bounds every wait for input from now on, however often bytes trickle in, and after it no more
  // is read, however much is ready; what was read ahead still is. None by default.
  void setInputDeadline(std::optional<Deadline> deadline) { inputDeadline_ = deadline; }
  const std::optional<Deadline>& inputDeadline() const { return inputDeadline_; }
  // Bounds the time that all waits to send may take together from now on, so that a peer that
  // takes a little now and then cannot make them last for ever; none by default. Only time spent
  // waiting for the peer counts.
  void limitWaitsToSend(std::optional<Milliseconds> limit) {
    sendingWaitsLeft_ = limit ? std::optional(scaled(*limit)) : std::nullopt;
  }

 private:
  int readInto(ByteSpan into, std::size_t& count);
  int await(short events);

  Descriptor socket_;
  Milliseconds stallLimit_;
  std::optional<Deadline> inputDeadline_;
  std::optional<std::chrono::nanoseconds> sendingWaitsLeft_;  // real time
  std::size_t mostHeldOutput_ = 0;
  ByteQueue output_;
  ByteQueue input_;
};

// A socket that only its owner can connect to. Its file goes with it.
class Listener {
 public:
  Listener() = default;
  Listener(const Listener&) = delete;
  ~Listener() { close(); }

  // Replaces whatever is at the path.
  [[nodiscard]] int listen(const std::string& path);
  int descriptor() const { return socket_.get(); }
  // Does not wait: EAGAIN when nobody is there.
  [[nodiscard]] int accept(Descriptor& connection);
  // Whether somebody waits to be accepted.
  bool hasWaiting() const;
  void close();

 private:
  Descriptor socket_;
  std::string path_;
};

}  // namespace orn::os
