// One index at a time on a catalogue: a lock file beside it, held with flock, that names the
// process holding it, so that a second index can say whom it waits for.
#pragma once

#include <functional>
#include <string>

namespace host::catalogue {

class LockFile {
 public:
  // Takes the lock at `path`, made when missing. When another process holds it, calls
  // `waiting` with that process's id (empty when it has not written it yet) and waits for it.
  // Throws CatalogueError when the file cannot be made or locked.
  LockFile(const std::string& path, const std::function<void(const std::string& holder)>& waiting);
  ~LockFile();
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

 private:
  int fd_;
};

}  // namespace host::catalogue
