// SQLite FTS5 as a yardstick: contentless, with a table of ids, filled in one transaction, asked
// through prepared statements, with the whole file in its cache and no lock to take for a query.
#include <sqlite3.h>

#include <stdexcept>

#include "bench/engines/engine.h"

namespace orn::bench {
namespace {

using Database = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;

// Builds a SQLite file with two tables, one for the ids and one for the FTS5 index, and answers
// queries from it. build writes both tables in a single transaction and ties them together by
// rowid, because a contentless index can't give back text or ids. search first fetches the ids of
// the best hits and runs the count only when that list is full. The statements for searching are
// prepared once, when the engine is made, and reused for later queries.
Database openDatabase(const std::string& path) {
  constexpr int kFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  sqlite3* handle = nullptr;
  const int code = sqlite3_open_v2(path.c_str(), &handle, kFlags, nullptr);
  // The handle gets its owner before the code is checked, since SQLite usually hands one back even
  // when opening fails, and it has to be closed.
  Database database(handle, sqlite3_close);
  if (code != SQLITE_OK) throw std::runtime_error(sqlite3_errstr(code));
  return database;
}

// One prepared statement that can run many times. It keeps a bare pointer to the connection, so
// the Database must outlive it.
class Statement {
 public:
  Statement(const Database& database, const std::string& sql) : database_(database.get()) {
    sqlite3_stmt* handle = nullptr;
    if (sqlite3_prepare_v2(database_, sql.c_str(), -1, &handle, nullptr) != SQLITE_OK) fail();
    statement_.reset(handle);
  }

  // With the text as its parameter, if it has one. Returns the first column of every row.
  std::vector<std::string> run(std::string_view text = {}) {
    sqlite3_stmt* statement = statement_.get();
    // A default string_view has a null pointer and binds nothing, while an empty string is still
    // bound. SQLITE_STATIC makes no copy, so the text must last until the loop below has ended.
    if (text.data()) sqlite3_bind_text(statement, 1, text.data(), text.size(), SQLITE_STATIC);
    std::vector<std::string> rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      // Copied at once, because SQLite's pointer is good only until the next step.
      rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    // The loop ends on an error just as it does after the last row. The reset returns the error of
    // that step, and makes the statement ready for the next binding.
    if (sqlite3_reset(statement) != SQLITE_OK) fail();
    return rows;
  }

 private:
  [[noreturn]] void fail() const { throw std::runtime_error(sqlite3_errmsg(database_)); }

  sqlite3* database_;
  std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement_{nullptr, sqlite3_finalize};
};

// The tables are created without IF NOT EXISTS, so the path must not hold them yet. A negative
// cache size counts KiB: 65536 KiB are 64 MiB.
Database createDatabase(const std::string& path) {
  Database database = openDatabase(path);
  for (const char* sql : {
           "PRAGMA cache_size = -65536",
           "PRAGMA locking_mode = EXCLUSIVE",
           "CREATE TABLE documents(id TEXT)",
           "CREATE VIRTUAL TABLE texts USING fts5(body, content='', tokenize='porter unicode61')",
       }) {
    Statement(database, sql).run();
  }
  return database;
}

// For "green" and "house" this gives green, green AND house, green OR house, or "green house" in
// quotes, which FTS5 reads as neighbours in that order.
std::string expressionFor(const Query& query) {
  if (query.kind == QueryKind::Term) return query.first;
  if (query.kind == QueryKind::Phrase) return '"' + query.first + ' ' + query.second + '"';
  return query.first + (query.kind == QueryKind::And ? " AND " : " OR ") + query.second;
}

class Fts5 : public Engine {
 public:
  Fts5(const Corpus& corpus, const std::string& folder)
      : corpus_(corpus), database_(createDatabase(folder + "texts.db")) {}

  void build() override {
    Statement(database_, "BEGIN").run();
    Statement insertId(database_, "INSERT INTO documents VALUES (?)");
    // Takes the rowid that insertId has just made, so for each file the id must go in first.
    Statement insert(database_, "INSERT INTO texts(rowid, body) VALUES (last_insert_rowid(), ?)");
    std::string text;
    for (const std::string& file : corpus_.files()) {
      corpus_.read(file, text);
      insertId.run(file);
      insert.run(text);
    }
    Statement(database_, "COMMIT").run();
  }

  Answer search(const Query& query) override {
    const std::string expression = expressionFor(query);
    Answer answer{.best = best_.run(expression)};
    answer.matches = answer.best.size();
    // Three rows mean exactly three matches. Ten rows may stand for ten or for thousands, so only
    // then is the count worth a second query.
    if (answer.matches == kBest) answer.matches = std::stoul(count_.run(expression).at(0));
    return answer;
  }

 private:
  const Corpus& corpus_;
  // Declared before the statements, so it is destroyed after them: sqlite3_close refuses while a
  // statement is unfinalized.
  Database database_;
  // With a limit this is quicker than ORDER BY rank, which sorts all matches.
  Statement best_{database_,
                  "SELECT (SELECT id FROM documents WHERE rowid = number) FROM "
                  "(SELECT rowid AS number FROM texts(?) ORDER BY bm25(texts) LIMIT " +
                      std::to_string(kBest) + ")"};
  Statement count_{database_, "SELECT count(*) FROM texts(?)"};
};

}  // namespace

std::unique_ptr<Engine> makeFts5(const Corpus& corpus, const std::string& folder) {
  return std::make_unique<Fts5>(corpus, folder);
}

}  // namespace orn::bench
