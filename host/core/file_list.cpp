/*
 * Expands operands into inputs one at a time and parses lists of paths. InputWalk::next hands out
 * the steps of the folder it is in before it takes the next operand, so folder_ and nextOperand_
 * together mark the place in the walk; allInputs drains that same state, and listInputs does so
 * from the start. readPathList gets its bytes through listBytes and splits them.
 */
#include "file_list.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#endif

namespace host {

namespace {

namespace fs = std::filesystem;

std::string readAll(std::istream& in) {
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Expected<std::string> listBytes(const std::string& source) {
  // Cleared so that an old errno value is not reported as the cause if the read fails.
  errno = 0;
  try {
    if (source == "-") {
#ifdef _WIN32
      _setmode(_fileno(stdin), _O_BINARY);  // the bytes as they come, NUL and CR included
#endif
      std::string bytes = readAll(std::cin);
      if (!std::cin.bad()) return bytes;
    } else if (std::ifstream file{source, std::ios::binary}) {
      std::string bytes = readAll(file);
      if (!file.bad()) return bytes;
    }
  } catch (const std::ios_base::failure&) {
    // A folder, for one, fails only once reading begins; errno tells why.
  }
  const std::string cause = errno ? std::strerror(errno) : "read error";
  return Error{ErrorKind::Usage, "cannot read the list of files " + source + ": " + cause};
}

}  // namespace

std::vector<Input> listInputs(const std::vector<std::string>& operands, bool recursive) {
  InputWalk walk(operands, recursive);
  return allInputs(walk);
}

std::vector<Input> allInputs(InputWalk& walk) {
  std::vector<Input> out;
  for (std::optional<Input> input = walk.next(); input; input = walk.next()) {
    out.push_back(std::move(*input));
  }
  return out;
}

InputWalk::InputWalk(std::vector<std::string> operands, bool recursive)
    : operands_(std::move(operands)), recursive_(recursive) {}

std::optional<Input> InputWalk::next() {
  while (true) {
    if (folder_) {
      if (std::optional<FolderCursor::Step> step = folder_->next()) {
        if (!step->unlisted) return Input{std::move(step->path), {}, {}};
        return Input{std::move(step->path),
                     Error{ErrorKind::NotRead, "cannot list the folder: " + *step->unlisted},
                     {}};
      }
      folder_.reset();
    }
    if (nextOperand_ == operands_.size()) return std::nullopt;
    const std::string& operand = operands_[nextOperand_++];
    std::error_code ec;
    // With ec given, a status that cannot be had does not throw: the path counts as no folder and
    // goes out as an input, without a failure yet.
    if (!fs::is_directory(fs::status(operand, ec))) return Input{operand, {}, {}};
    folder_.emplace(operand, recursive_);
  }
}

std::size_t InputWalk::left() const {
  if (folder_ && folder_->foldersListed()) return kManyLeft;
  // nextOperand_ already counts the operand whose folder is being walked: with three operands, the
  // first begun and 4 files listed, 4 + 3 - 1 is 6.
  return (folder_ ? folder_->filesListed() : 0) + operands_.size() - nextOperand_;
}

Expected<std::vector<std::string>> readPathList(const std::string& source, bool nulSeparated) {
  const Expected<std::string> read = listBytes(source);
  if (!read) return read.error();
  const std::string& bytes = *read;
  const char separator = nulSeparated ? '\0' : '\n';
  std::vector<std::string> paths;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find(separator, start);
    if (end == std::string::npos) end = bytes.size();
    std::string path = bytes.substr(start, end - start);
    // Done in line mode alone: a NUL-separated path may itself end in a CR, which is kept.
    if (!nulSeparated && !path.empty() && path.back() == '\r') path.pop_back();
    if (!path.empty()) paths.push_back(std::move(path));
    // After a last entry without a separator, end is bytes.size(), so start passes it and the loop
    // ends.
    start = end + 1;
  }
  return paths;
}

}  // namespace host
