#include "catalogue_writer.h"

#include <new>
#include <system_error>

#include "catalogue_rows.h"

namespace host::catalogue {

namespace {

using Clock = std::chrono::steady_clock;

// Files queued for the writer at most, as a number of batches: the readers wait beyond it.
constexpr std::size_t kQueuedBatches = 2;
// How long the writer sleeps with no batch open before it looks whether the run is over.
constexpr auto kIdleWait = std::chrono::seconds(1);

}  // namespace

CatalogueWriter::CatalogueWriter(Database& db, std::int64_t plugin, BatchSettings batches)
    : db_(db), rows_(std::make_unique<CatalogueRows>(db, plugin)), batches_(std::move(batches)) {}

Expected<std::unique_ptr<CatalogueWriter>> CatalogueWriter::start(Database& db, std::int64_t plugin,
                                                                  const IndexPlan& plan,
                                                                  BatchSettings batches) {
  std::unique_ptr<CatalogueWriter> writer(new CatalogueWriter(db, plugin, std::move(batches)));
  CatalogueRows& rows = *writer->rows_;
  rows.begin();
  for (const RootRow& root : plan.roots) rows.addRoot(root);
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  for (const HeldRoot& held : plan.held) {
    rows.holdRoot(held, std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
  }
  for (const std::string& root : plan.rootsGone) rows.removeRoot(root);
  for (const FolderRow& folder : plan.folders) rows.addFolder(folder);
  for (const StoredRow& file : plan.removals) rows.remove(file);
  for (const std::int64_t folder : plan.foldersGone) rows.removeFolder(folder);
  rows.commit();
  if (Expected<void> status = db.status(); !status) {
    rows.rollback();
    return std::move(status).error();
  }
  writer->checkpointer_ = WalCheckpointer::start(db);
  if (Expected<void> started = writer->startThread(); !started) return std::move(started).error();
  return writer;
}

// What the system throws when it has no thread or no memory to give is caught where the writer
// begins and at the thread's end, where nothing else would catch it.
Expected<void> CatalogueWriter::startThread() {
  const auto failed = [&](const char* cause) {
    return Error{ErrorKind::NotWritten, "cannot write the catalogue " + db_.path() + ": " + cause};
  };
  try {
    thread_ = std::thread([this, failed] {
      try {
        run();
      } catch (const std::bad_alloc&) {
        fail(failed("out of memory"));
      }
    });
  } catch (const std::system_error& e) {
    return failed(e.what());
  }
  return {};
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

bool CatalogueWriter::store(Reading reading, FileResult file, DerivedColumns derived) {
  std::unique_lock<std::mutex> lock(mutex_);
  ++readersWaiting_;
  changed_.wait(lock, [&] { return failure_ || queue_.size() < kQueuedBatches * batches_.files; });
  --readersWaiting_;
  if (failure_) return false;
  queue_.push_back({std::move(reading), std::move(file), std::move(derived)});
  const bool wake = writerWaits_;
  lock.unlock();
  if (wake) changed_.notify_all();
  return true;
}

Expected<void> CatalogueWriter::finish() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  thread_.join();
  if (failure_) return *failure_;
  rows_->settleFirstFiles();
  return db_.status();
}

// Takes every file queued, waiting for one until `deadline`; false when there is none by then, or
// none will come. One lock for all that came meanwhile, not one a file.
bool CatalogueWriter::takeQueued(std::deque<Item>& taken, Clock::time_point deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  writerWaits_ = true;
  changed_.wait_until(lock, deadline, [&] { return closing_ || !queue_.empty(); });
  writerWaits_ = false;
  if (queue_.empty()) return false;
  taken.swap(queue_);
  const bool wake = readersWaiting_ > 0;
  lock.unlock();
  if (wake) changed_.notify_all();
  return true;
}

// A batch ends with its count of files or once its time is up, even while files keep coming.
void CatalogueWriter::run() {
  Clock::time_point batchEnd;
  std::size_t inBatch = 0;
  std::deque<Item> taken;
  for (;;) {
    if (taken.empty()) {
      const Clock::time_point deadline = inBatch > 0 ? batchEnd : Clock::now() + kIdleWait;
      if (!takeQueued(taken, deadline)) {
        if (inBatch > 0 && !commit(inBatch)) return;
        const std::lock_guard<std::mutex> lock(mutex_);
        if (closing_ && queue_.empty()) return;
        continue;
      }
    }
    bool ends = false;
    while (!taken.empty() && !ends) {
      if (inBatch == 0) {
        if (checkpointer_) checkpointer_->beforeBegin();
        rows_->begin();
        batchEnd = Clock::now() + batches_.time;
      }
      Item& item = taken.front();
      rows_->store(batchReadings_.emplace_back(std::move(item.reading)), item.file, item.derived);
      taken.pop_front();
      ends = ++inBatch == batches_.files || Clock::now() >= batchEnd;
    }
    if (ends && !commit(inBatch)) return;
  }
}

bool CatalogueWriter::commit(std::size_t& inBatch) {
  rows_->commit();
  batchReadings_.clear();
  if (Expected<void> status = db_.status(); !status) {
    fail(std::move(status).error());
    return false;
  }
  if (checkpointer_) checkpointer_->committed();
  stored_ += inBatch;
  if (batches_.committed) batches_.committed(inBatch, stored_);
  inBatch = 0;
  return true;
}

void CatalogueWriter::fail(Error error) {
  rows_->rollback();
  const std::lock_guard<std::mutex> lock(mutex_);
  failure_ = std::move(error);
  changed_.notify_all();
}

}  // namespace host::catalogue
