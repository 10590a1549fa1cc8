#include "file_source.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "file_request.h"
#include "ordered_runner.h"
#include "output.h"
#include "progress_bar.h"
#include "text_encoding.h"

namespace gallery {

FileSource::FileSource(const host::Plugin& plugin, std::vector<host::Input> inputs,
                       unsigned threads)
    : plugin_(plugin), inputs_(std::move(inputs)), threads_(threads) {}

void FileSource::eachPhoto(const std::function<void(const Photo&)>& take) {
  const auto work = [&](std::size_t i) {
    host::FileResult file;
    file.path = inputs_[i].path;
    file.error = inputs_[i].error;
    if (!file.error.empty()) return file;
    try {
      return host::describeFile(plugin_, inputs_[i].path, host::Delivery::Path);
    } catch (const std::exception& e) {
      file.error = e.what();
      return file;
    }
  };
  host::ProgressBar bar(inputs_.size(), host::isTerminal(stderr));
  const auto deliver = [&](host::FileResult& file) {
    Photo photo;
    struct stat status {};
    if (file.error.empty() && ::stat(file.path.c_str(), &status) != 0) {
      file.error = std::string("cannot access: ") + std::strerror(errno);
    }
    if (!file.error.empty()) {
      bar.hide();
      std::cerr << "exifac: " << host::displayPath(file.path, false) << ": " << file.error << '\n';
      allRead_ = false;
      return true;
    }
    photo.size = static_cast<std::uint64_t>(status.st_size);
    photo.modifiedNs = std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec;
    tree_.addFile(file);
    photo.record = std::move(file);
    take(photo);
    return true;
  };
  host::runInOrder(inputs_.size(), threads_, work, deliver,
                   [&](std::size_t done) { bar.update(done); });
}

}  // namespace gallery
