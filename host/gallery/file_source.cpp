#include "file_source.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <unordered_set>

#include "core/condition_view.h"
#include "core/owned_folder.h"
#include "core/text_encoding.h"
#include "gallery_files.h"
#include "report/file_reading.h"
#include "report/output.h"

namespace gallery {

using host::catalogue::Condition;

namespace {

host::FileIdentity identityOf(const struct stat& status) {
  return {status.st_dev, status.st_ino};
}

// Whether folders lie inside one folder, each folder on the way up looked at once.
class Ancestry {
 public:
  explicit Ancestry(host::FileIdentity folder) : folder_(folder) {}

  bool inside(const std::string& path) {
    constexpr int kFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    bool answer = false;
    std::vector<host::FileIdentity> passed;
    for (host::Descriptor at(::open(path.c_str(), kFlags)); at.valid();
         at = host::Descriptor(::openat(at.get(), "..", kFlags))) {
      struct stat status;
      if (::fstat(at.get(), &status) != 0) break;
      const host::FileIdentity id = identityOf(status);
      const auto known = known_.find(id);
      if (id == folder_ || known != known_.end()) {
        answer = id == folder_ || known->second;
        break;
      }
      if (!passed.empty() && passed.back() == id) break;  // the top: ".." is itself
      passed.push_back(id);
    }
    for (const host::FileIdentity& id : passed) known_[id] = answer;
    return answer;
  }

 private:
  const host::FileIdentity folder_;
  std::map<host::FileIdentity, bool> known_;
};

}  // namespace

std::vector<host::Input> outsideOf(const std::string& dir, std::vector<host::Input> inputs) {
  struct stat status;
  if (::stat(dir.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return inputs;
  Ancestry ancestry(identityOf(status));
  std::string folder;
  bool inside = false;
  const auto inGallery = [&](const host::Input& input) {
    std::string parent = std::filesystem::path(input.path).parent_path().string();
    if (parent.empty()) parent = ".";
    if (parent != folder) {  // the files of one folder come together
      inside = ancestry.inside(parent);
      folder = std::move(parent);
    }
    return inside;
  };
  inputs.erase(std::remove_if(inputs.begin(), inputs.end(), inGallery), inputs.end());
  return inputs;
}

FileSource::FileSource(const host::Plugin& plugin, std::vector<host::Input> inputs,
                       unsigned threads, std::vector<Condition> conditions)
    : plugin_(plugin),
      inputs_(std::move(inputs)),
      threads_(threads),
      conditions_(std::move(conditions)) {}

host::Expected<void> FileSource::eachPhoto(const Take& take) {
  // The size and time of each file read, looked at on its reading thread.
  struct Stamp {
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
  };
  std::vector<Stamp> stamps(inputs_.size());
  host::FileReading reading;
  reading.threads = threads_;
  reading.prepare = [&](std::size_t i, host::FileResult& file) {
    struct stat status {};
    if (::stat(file.path.c_str(), &status) != 0) {
      file.failure = host::Error{host::ErrorKind::NotRead,
                                 std::string("cannot access: ") + std::strerror(errno)};
      return;
    }
    stamps[i].size = static_cast<std::uint64_t>(status.st_size);
    stamps[i].modifiedNs =
        std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec;
  };
  host::ProgressBar bar(inputs_.size(), host::isTerminal(stderr));
  std::size_t next = 0;
  host::Expected<void> taken;
  std::unordered_set<std::string> handed;  // each file's resolved path
  const auto deliver = [&](host::FileResult& file) {
    const Stamp& stamp = stamps[next++];
    if (file.failure || !host::catalogue::recordMeets(conditions_, file)) return true;
    // A file named twice (a.jpg and ./a.jpg, or through a link to its folder) is one photo.
    if (!handed.insert(resolvedPath(file.path)).second) return true;
    tree_.addFile(file);
    Photo photo;
    photo.size = stamp.size;
    photo.modifiedNs = stamp.modifiedNs;
    photo.record = std::move(file);
    taken = take(photo);
    return taken.ok();
  };
  const host::FileCounts counts = host::readFiles(
      plugin_, reading, bar, inputs_.size(), [&](std::size_t i) { return inputs_[i]; }, deliver);
  allRead_ = counts.failed == 0;
  return taken;
}

}  // namespace gallery
