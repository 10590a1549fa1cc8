// Runs the files' requests on worker threads and hands the results back in input order.
#pragma once

#include <cstddef>
#include <functional>

#include "file_result.h"

namespace host {

// Runs work(i) for every i below `count` on up to `threads` workers. On the calling thread,
// `deliver` gets the results in the order of i, whatever order they finish in, and `tick` gets
// the number finished so far, now and then while waiting. `work` must not throw.
void runInOrder(std::size_t count, unsigned threads,
                const std::function<FileResult(std::size_t)>& work,
                const std::function<void(FileResult&)>& deliver,
                const std::function<void(std::size_t)>& tick);

}  // namespace host
