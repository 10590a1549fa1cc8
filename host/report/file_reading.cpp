/*
 * Feeds inputs to the plug-in through the ordered runner and counts the outcomes. Each readFiles
 * wraps its source, a numbered range or a walk, in a `next` that numbers the inputs and a `left`
 * that says how many remain. Both then share readEach, where `work` reads one file and `deliver`
 * reports a failure, counts the file and passes it on.
 */
#include "file_reading.h"

#include <cstdio>
#include <optional>
#include <utility>

#include "core/ordered_runner.h"
#include "core/text_encoding.h"

namespace host {

namespace {

using Numbered = std::pair<std::size_t, Input>;

// `next` gives each input with its number, `left` how many are sure to come still.
template <typename Next, typename Left>
FileCounts readEach(const Plugin& plugin, const FileReading& reading, ProgressBar& bar,
                    const Next& next, const Left& left,
                    const std::function<bool(FileResult&)>& take) {
  const auto work = [&](Numbered& numbered) {
    auto& [i, input] = numbered;
    FileResult file;
    // An input that already failed skips the plug-in and carries its failure through as a result,
    // so it is still named in its turn.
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
    // Looked at only after `prepare` has run, so a failure set there is named and counted like one
    // from reading.
    if (!file.failure) {
      ++counts.read;
    } else {
      bar.hide();
      if (reading.beforeNaming) reading.beforeNaming();
      std::fprintf(stderr, "exifac: %s: %s\n", displayPath(file.path, false).c_str(),
                   file.failure->message.c_str());
      ++counts.failed;
    }
    // The file is counted before `take` answers, so the one that stops the run is in the counts
    // too.
    return take(file);
  };
  runItemsInOrder(next, left, reading.threads, work, deliver,
                  [&](std::size_t done) { bar.update(done, reading.note); });
  return counts;
}

}  // namespace

FileCounts readFiles(const Plugin& plugin, const FileReading& reading, ProgressBar& bar,
                     std::size_t count, const std::function<Input(std::size_t)>& inputOf,
                     const std::function<bool(FileResult&)>& take) {
  // A plain counter that both lambdas hold by reference, so their calls must not overlap.
  std::size_t taken = 0;
  const auto next = [&]() -> std::optional<Numbered> {
    if (taken == count) return std::nullopt;
    const std::size_t i = taken++;
    return Numbered{i, inputOf(i)};
  };
  return readEach(
      plugin, reading, bar, next, [&] { return count - taken; }, take);
}

FileCounts readFiles(const Plugin& plugin, const FileReading& reading, ProgressBar& bar,
                     InputWalk& inputs, const std::function<bool(FileResult&)>& take) {
  std::size_t taken = 0;
  const auto next = [&]() -> std::optional<Numbered> {
    std::optional<Input> input = inputs.next();
    if (!input) return std::nullopt;
    return Numbered{taken++, std::move(*input)};
  };
  return readEach(
      plugin, reading, bar, next, [&] { return inputs.left(); }, take);
}

}  // namespace host
