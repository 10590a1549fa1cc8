// Runs the files' requests on worker threads and hands the results back in input order.
#pragma once

#include <cstddef>
#include <functional>

#include "file_result.h"

namespace host {

// Runs work(i) for every i below `count` on up to `threads` threads, the calling thread one of
// them, each taking the next file as it is free; the others start only once the files done tell
// that those left will take long enough to pay for them. On the calling thread, `deliver` gets
// the results in the order of i, whatever order they finish in, and stops the run by returning
// false; `tick` gets the number finished so far, now and then. `work` must not throw.
void runInOrder(std::size_t count, unsigned threads,
                const std::function<FileResult(std::size_t)>& work,
                const std::function<bool(FileResult&)>& deliver,
                const std::function<void(std::size_t)>& tick);

}  // namespace host
