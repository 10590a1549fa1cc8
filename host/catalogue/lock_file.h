// One writer at a time: a lock file beside a catalogue, or in a gallery's folder, held with a
// POSIX record lock. The system gives the lock back when its holder ends however it ends, and
// names the holder to whoever waits, so the file is only ever made, never written.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "core/expected.h"
#include "core/owned_folder.h"

namespace host::catalogue {

class LockFile {
 public:
  // Called with the holder's process id (empty when the system does not tell it) before a wait.
  using Waiting = std::function<void(const std::string& holder)>;

  // Takes the lock file at `path`, in the folder the user named (followed once). Refused for a
  // link or anything but a regular file there, not written when it cannot be made or locked.
  static Expected<LockFile> take(const std::string& path, const Waiting& waiting);
  // Takes the lock file `name` in `folder`, with the same errors.
  static Expected<LockFile> take(const OwnedFolder& folder, const std::string& name,
                                 const Waiting& waiting);

 private:
  explicit LockFile(Descriptor fd) : fd_(std::move(fd)) {}

  Descriptor fd_;
};

// Says on standard error, before a wait, that `what` is being `done` by the lock's holder:
// "photos.db is being indexed by process 42; waiting for it".
LockFile::Waiting noticeOfWaiting(const std::string& what, const std::string& done);

}  // namespace host::catalogue
