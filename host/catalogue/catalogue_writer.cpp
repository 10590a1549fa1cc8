#include "catalogue_writer.h"

#include "catalogue_rows.h"

namespace host::catalogue {

namespace {

using Clock = std::chrono::steady_clock;

// Files queued for the writer at most, as a number of batches: the readers wait beyond it.
constexpr std::size_t kQueuedBatches = 2;
// How long the writer sleeps with no batch open before it looks whether the run is over.
constexpr auto kIdleWait = std::chrono::seconds(1);

}  // namespace

CatalogueWriter::CatalogueWriter(Database& db, std::int64_t plugin, const IndexPlan& plan,
                                 BatchSettings batches)
    : rows_(std::make_unique<CatalogueRows>(db, plugin)), batches_(std::move(batches)) {
  rows_->begin();
  for (const RootRow& root : plan.roots) rows_->addRoot(root);
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  for (const HeldRoot& held : plan.held) {
    rows_->holdRoot(held, std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
  }
  for (const std::string& root : plan.rootsGone) rows_->removeRoot(root);
  for (const FolderRow& folder : plan.folders) rows_->addFolder(folder);
  for (const StoredRow& file : plan.removals) rows_->remove(file);
  for (const std::int64_t folder : plan.foldersGone) rows_->removeFolder(folder);
  rows_->commit();
  thread_ = std::thread([this] { run(); });
}

CatalogueWriter::~CatalogueWriter() {
  if (thread_.joinable()) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
}

bool CatalogueWriter::store(const Reading& reading, FileResult file) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return failed_ || queue_.size() < kQueuedBatches * batches_.files; });
  if (failed_) return false;
  queue_.push_back({&reading, std::move(file)});
  lock.unlock();
  changed_.notify_all();
  return true;
}

void CatalogueWriter::finish() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  thread_.join();
  if (failed_) throw CatalogueError(failure_);
  rows_->settleFirstFiles();
}

// Waits for the next file until `deadline`; false when there is none by then, or none will come.
bool CatalogueWriter::nextItem(Item& item, Clock::time_point deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_until(lock, deadline, [&] { return closing_ || !queue_.empty(); });
  if (queue_.empty()) return false;
  item = std::move(queue_.front());
  queue_.pop_front();
  lock.unlock();
  changed_.notify_all();
  return true;
}

void CatalogueWriter::run() {
  Clock::time_point batchEnd;
  try {
    std::size_t inBatch = 0;
    for (;;) {
      Item item;
      const Clock::time_point deadline = inBatch > 0 ? batchEnd : Clock::now() + kIdleWait;
      if (nextItem(item, deadline)) {
        if (inBatch == 0) {
          rows_->begin();
          batchEnd = Clock::now() + batches_.time;
        }
        rows_->store(*item.reading, item.file);
        ++inBatch;
        if (inBatch < batches_.files) continue;
      } else if (inBatch == 0) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (closing_ && queue_.empty()) return;
        continue;
      }
      rows_->commit();
      stored_ += inBatch;
      if (batches_.committed) batches_.committed(inBatch, stored_);
      inBatch = 0;
    }
  } catch (const std::exception& e) {
    rows_->rollback();
    const std::lock_guard<std::mutex> lock(mutex_);
    failed_ = true;
    failure_ = e.what();
    changed_.notify_all();
  }
}

}  // namespace host::catalogue
