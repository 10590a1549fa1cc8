#include "wal_checkpointer.h"

#include <sqlite3.h>

#include <system_error>

namespace host::catalogue {

namespace {

// The WAL's frames (pages) beyond which a transaction waits for it to be copied whole: some
// 128 MiB, a few batches of the index.
constexpr int kRestartFrames = 32768;

}  // namespace

WalCheckpointer::WalCheckpointer(Database& writer, std::unique_ptr<Database> own)
    : writer_(writer), own_(std::move(own)) {}

std::unique_ptr<WalCheckpointer> WalCheckpointer::start(Database& writer) {
  Expected<std::unique_ptr<Database>> own = Database::open(writer.path(), SQLITE_OPEN_READWRITE);
  if (!own) return nullptr;
  // A connection takes the file for a WAL one only once it has read it: until then its
  // checkpoints do nothing.
  (*own)->integer("PRAGMA user_version");
  std::unique_ptr<WalCheckpointer> checkpointer(new WalCheckpointer(writer, std::move(*own)));
  try {
    checkpointer->thread_ = std::thread([at = checkpointer.get()] { at->run(); });
  } catch (const std::system_error&) {
    return nullptr;
  }
  writer.exec("PRAGMA wal_autocheckpoint = 0");
  return checkpointer;
}

WalCheckpointer::~WalCheckpointer() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
  writer_.exec("PRAGMA wal_autocheckpoint = 1000");  // SQLite's own default
}

void WalCheckpointer::committed() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    due_ = true;
  }
  changed_.notify_all();
}

void WalCheckpointer::beforeBegin() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (walFrames_ < kRestartFrames) return;
  changed_.wait(lock, [&] { return (!due_ && !running_) || ending_; });
  walFrames_ = 0;
}

void WalCheckpointer::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return due_ || ending_; });
    if (ending_) return;
    due_ = false;
    running_ = true;
    lock.unlock();
    int frames = 0;
    sqlite3_wal_checkpoint_v2(own_->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, nullptr);
    lock.lock();
    running_ = false;
    walFrames_ = frames;
    changed_.notify_all();
  }
}

}  // namespace host::catalogue
