#include "core/file_bytes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace host {
namespace {

// Why the file at `path` was not read, the failure being one of a file not read.
std::string failureOf(const std::string& path) {
  const Expected<std::string> read = readFileBytes(path);
  if (read) return "read";
  EXPECT_EQ(read.error().kind, ErrorKind::NotRead) << path;
  return read.error().message;
}

class FileBytesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = (std::filesystem::temp_directory_path() / "exifac-file-bytes-XXXXXX");
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    folder_ = name;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string path(const char* name) const { return folder_ + "/" + name; }

  std::string write(const char* name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
    return path(name);
  }

 private:
  std::string folder_;
};

TEST_F(FileBytesTest, ARegularFileIsReadWhole) {
  const std::string bytes("\xFF\xD8 jpeg\0bytes", 13);
  EXPECT_EQ(readFileBytes(write("a.jpg", bytes)).value(), bytes);
  EXPECT_EQ(readFileBytes(write("empty.jpg", "")).value(), "");
}

// What a path may hold in place of the file, as when it is swapped between a look at the path
// and its opening: each is opened without waiting and refused for what it is. A pipe without a
// writer would make a blocking open wait for ever; one whose writer has written would hand over
// the writer's bytes as the file's.
TEST_F(FileBytesTest, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
  const std::string pipe = path("pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_EQ(mkdir(path("folder").c_str(), 0700), 0);
  EXPECT_EQ(failureOf(pipe), "not a regular file") << "a pipe without a writer";
  const int writer = open(pipe.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "bytes", 5), 5);
  EXPECT_EQ(failureOf(pipe), "not a regular file") << "a pipe with bytes waiting";
  close(writer);
  EXPECT_EQ(failureOf(path("folder")), "not a regular file");
  EXPECT_EQ(failureOf("/dev/null"), "not a regular file");
  EXPECT_EQ(failureOf(path("missing.jpg")), "no such file");
}

}  // namespace
}  // namespace host
