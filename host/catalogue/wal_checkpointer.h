// Copies the commits an index makes from the WAL into the catalogue file on a thread and a
// connection of its own, so that the writer thread only appends to the WAL and never waits for
// a checkpoint's copies and syncs.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "sqlite_db.h"

namespace host::catalogue {

class WalCheckpointer {
 public:
  // Takes the checkpoints off `writer`'s connection, which must outlive it; none when a second
  // connection or a thread cannot be had, and `writer` then checkpoints as SQLite does by itself.
  static std::unique_ptr<WalCheckpointer> start(Database& writer);
  // Ends the thread and gives the checkpoints back to the writer's connection.
  ~WalCheckpointer();
  WalCheckpointer(const WalCheckpointer&) = delete;
  WalCheckpointer& operator=(const WalCheckpointer&) = delete;

  // Tells of a commit: what it added is copied soon, without waiting for readers or the writer.
  // A checkpoint that fails leaves the WAL to the last connection's close, which copies it all.
  void committed();
  // Before a transaction: once the WAL has grown long, waits for the checkpoint of the last
  // commit, so that the transaction writes the WAL from its start again. Without it the WAL of a
  // long index only grows (each checkpoint ends behind the next commit): 1.5 GB for a million
  // files, and the shared memory that indexes it with it.
  void beforeBegin();

 private:
  WalCheckpointer(Database& writer, std::unique_ptr<Database> own);
  void run();

  Database& writer_;
  std::unique_ptr<Database> own_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool due_ = false;
  bool running_ = false;
  bool ending_ = false;
  int walFrames_ = 0;  // as the last checkpoint found it
  std::thread thread_;
};

}  // namespace host::catalogue
