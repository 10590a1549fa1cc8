// The one thread that writes an index into the catalogue while others read the files: batches of
// files, each in one transaction of prepared statements, committed by count and by time, with the
// counts of every attribute kept current as it goes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/expected.h"
#include "core/file_result.h"
#include "derived_columns.h"
#include "index_plan.h"
#include "sqlite_db.h"
#include "wal_checkpointer.h"

namespace host::catalogue {

class CatalogueRows;

struct BatchSettings {
  std::size_t files = 10000;             // a batch ends with this many files
  std::chrono::milliseconds time{1000};  // or once it has been open this long
  // Told of each committed batch: the files in it and those stored so far.
  std::function<void(std::size_t batch, std::size_t stored)> committed;
};

class CatalogueWriter {
 public:
  // Writes the plan's roots, folders and removals in a first transaction, then starts the
  // thread that stores the files read; fails when the first transaction does.
  static Expected<std::unique_ptr<CatalogueWriter>> start(Database& db, std::int64_t plugin,
                                                          const IndexPlan& plan,
                                                          BatchSettings batches);
  ~CatalogueWriter();
  CatalogueWriter(const CatalogueWriter&) = delete;
  CatalogueWriter& operator=(const CatalogueWriter&) = delete;

  // Hands over a file read for `reading` with what its rows derive from it; waits while
  // many are queued. False once writing has failed: the run should stop.
  bool store(Reading reading, FileResult file, DerivedColumns derived);

  // Writes what is queued, commits it and puts every attribute's first file right; fails with
  // the first failure, the catalogue being as at its last commit.
  Expected<void> finish();

  std::size_t stored() const { return stored_; }

 private:
  struct Item {
    Reading reading;
    FileResult file;
    DerivedColumns derived;
  };

  CatalogueWriter(Database& db, std::int64_t plugin, BatchSettings batches);
  Expected<void> startThread();
  void run();
  // Commits the open batch of `inBatch` files and counts them; false, the writing stopped, when
  // the commit fails.
  bool commit(std::size_t& inBatch);
  // Stops the writing with `error`: what is queued is never written.
  void fail(Error error);
  bool takeQueued(std::deque<Item>& taken, std::chrono::steady_clock::time_point deadline);

  Database& db_;
  std::unique_ptr<CatalogueRows> rows_;
  std::unique_ptr<WalCheckpointer> checkpointer_;  // none: the writer checkpoints itself
  BatchSettings batches_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> queue_;
  // The open batch's files, which its rows point into until the commit; a deque, so that they
  // stay in place as it grows.
  std::deque<Reading> batchReadings_;
  // Who sleeps on `changed_`: it is told only then, so that a file handed over costs no wake-up.
  bool writerWaits_ = false;
  std::size_t readersWaiting_ = 0;
  bool closing_ = false;
  std::optional<Error> failure_;
  std::size_t stored_ = 0;
  std::thread thread_;
};

}  // namespace host::catalogue
