#include "file_reading.h"

#include <cstdio>

#include "core/ordered_runner.h"
#include "core/text_encoding.h"

namespace host {

FileCounts readFiles(const Plugin& plugin, const FileReading& reading, ProgressBar& bar,
                     std::size_t count, const std::function<Input(std::size_t)>& inputOf,
                     const std::function<bool(FileResult&)>& take) {
  const auto work = [&](std::size_t i) {
    Input input = inputOf(i);
    FileResult file;
    if (!input.failure) {
      file = describeFile(plugin, input.path, reading.delivery, input.size);
      if (!file.failure && reading.prepare) reading.prepare(i, file);
    } else {
      file.path = std::move(input.path);
      file.failure = std::move(input.failure);
    }
    return file;
  };
  FileCounts counts;
  const auto deliver = [&](FileResult& file) {
    if (!file.failure) {
      ++counts.read;
    } else {
      bar.hide();
      if (reading.beforeNaming) reading.beforeNaming();
      std::fprintf(stderr, "exifac: %s: %s\n", displayPath(file.path, false).c_str(),
                   file.failure->message.c_str());
      ++counts.failed;
    }
    return take(file);
  };
  runInOrder(count, reading.threads, work, deliver,
             [&](std::size_t done) { bar.update(done, reading.note); });
  return counts;
}

}  // namespace host
