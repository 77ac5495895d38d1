// Lucene as a yardstick. It runs in a Java process of its own, which lucene.java describes; that
// process times its searches itself, so that our pipe costs it nothing.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "bench/engines/engine.h"

// Starts a Java process with pipes on its standard input and output, and talks to it in lines of
// fields separated by tabs. Requests go through ask, which writes one and then waits for a single
// line of answer, so the two sides take strict turns. Searches for results travel one by one,
// whereas timed queries go over as a batch and come back as nanoseconds measured on the other
// side. The process lives as long as the engine.
extern char** environ;

namespace orn::bench {
namespace {

// Rounds of the queries that Lucene's compiler gets to see before they are timed, at the least.
constexpr int kWarmingRounds = 10;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// "12", a tab and "a.txt" give two fields. An empty line gives none, and a tab at the very end
// adds no empty field.
std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

// A term leaves its last field empty but keeps the tab, so the line has the same shape for all
// kinds.
std::string lineFor(const Query& query) {
  return nameOf(query.kind) + '\t' + query.first + '\t' +
         (query.kind == QueryKind::Term ? "" : query.second) + '\n';
}

class LuceneEngine : public Engine {
 public:
  LuceneEngine(const Corpus& corpus, std::string folder)
      : corpus_(corpus), folder_(std::move(folder)) {
    start();
  }

  ~LuceneEngine() override {
    // At the end of its input the Java process ends.
    toLucene_.reset();
    // Closed before the wait, so that a child still writing can't hang on a full pipe while we
    // wait for it.
    fromLucene_.reset();
    int status = 0;
    if (child_ > 0) waitpid(child_, &status, 0);
  }

  void build() override {
    // The folder must end in a slash, as "0" is appended to name the first copy. The number of
    // files goes ahead of their names, one name to a line.
    std::string request = "build\t" + corpus_.folder() + "0\t" + folder_ + '\t' +
                          std::to_string(corpus_.files().size()) + '\n';
    for (const std::string& file : corpus_.files()) request += file + '\n';
    if (ask(request) != "done") throw std::runtime_error("Lucene has not built its index");
  }

  Answer search(const Query& query) override {
    std::vector<std::string> fields = fieldsOf(ask("search\t" + lineFor(query)));
    // An empty answer would leave front() without an element. Otherwise the first field is the
    // count and the rest are ids.
    if (fields.empty()) throw std::runtime_error("Lucene gives no count");
    Answer answer{.matches = std::stoul(fields.front())};
    answer.best.assign(fields.begin() + 1, fields.end());
    return answer;
  }

  void warmUp(const Queries& queries, std::chrono::milliseconds atLeast) override {
    const auto end = std::chrono::steady_clock::now() + atLeast;
    // Goes on until both conditions are met: with rounds of 50 ms and a minimum of 2 s it takes
    // about 40 rounds, with rounds of 1 s still ten.
    for (int round = 0; round < kWarmingRounds || std::chrono::steady_clock::now() < end; ++round) {
      nanosecondsFor(queries);
    }
  }

  void timeSearches(const Queries& queries, std::vector<double>& times) override {
    const std::vector<std::string> nanoseconds = nanosecondsFor(queries);
    // The figures carry no names and belong to the queries by position, so a missing one would
    // spoil the list. 2500000 ns become 0.0025 s.
    if (nanoseconds.size() != queries.size()) throw std::runtime_error("Lucene misses times");
    for (const std::string& figure : nanoseconds) times.push_back(std::stod(figure) / 1e9);
  }

 private:
  void start() {
    int in[2];
    int out[2];
    // Close-on-exec keeps our ends of the pipes out of the child; the copies made by dup2 lose the
    // flag and stay open. If the child inherited the writing end of its own input, it would never
    // see that input end.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
      throw std::runtime_error("no pipe for Lucene");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const char* arguments[] = {ORN_BENCH_JAVA, "-cp", ORN_BENCH_LUCENE_CLASSPATH, "LuceneYardstick",
                               nullptr};
    const int failed = posix_spawn(&child_, ORN_BENCH_JAVA, &actions, nullptr,
                                   const_cast<char**>(arguments), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends are closed here too. With out[1] still open, ask would wait forever for a
    // child that has died.
    close(in[0]);
    close(out[1]);
    toLucene_.reset(fdopen(in[1], "w"));
    fromLucene_.reset(fdopen(out[0], "r"));
    // Checked last, when the spawn actions are freed and both of our ends have owners that close
    // them on the way out.
    if (failed != 0) throw std::runtime_error(std::string("cannot start ") + ORN_BENCH_JAVA);
  }

  // Sends a request and returns the line of its answer.
  std::string ask(const std::string& request) {
    // Without the flush the request could stay in our buffer, and both sides would wait for each
    // other.
    if (std::fputs(request.c_str(), toLucene_.get()) < 0 || std::fflush(toLucene_.get()) != 0) {
      throw std::runtime_error("Lucene does not listen");
    }
    char* line = nullptr;
    std::size_t size = 0;
    const ssize_t length = getline(&line, &size, fromLucene_.get());
    // getline allocates the line, and it must be freed even when reading fails, so it gets an
    // owner before the length is checked.
    const std::unique_ptr<char, decltype(&std::free)> owned(line, &std::free);
    if (length <= 0) throw std::runtime_error("Lucene has ended");
    // Drops the newline: the five bytes of "done\n" become "done".
    std::string answer(line, length - 1);
    if (answer.starts_with("error ")) throw std::runtime_error("Lucene: " + answer.substr(6));
    return answer;
  }

  // Sends the number of queries and then one line for each, all in one request. The answer is one
  // line with the times.
  std::vector<std::string> nanosecondsFor(const Queries& queries) {
    std::string request = "time\t" + std::to_string(queries.size()) + '\n';
    for (const Query& query : queries) request += lineFor(query);
    return fieldsOf(ask(request));
  }

  const Corpus& corpus_;
  std::string folder_;
  pid_t child_ = -1;
  File toLucene_;
  File fromLucene_;
};

}  // namespace

std::unique_ptr<Engine> makeLucene(const Corpus& corpus, const std::string& folder) {
  return std::make_unique<LuceneEngine>(corpus, folder);
}

}  // namespace orn::bench
