// Captures that cannot be written: the run ends with exit code 125 and one line naming
// MODE13_CAPTURE and the file, and no empty or partial file is left behind.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/indexed_png.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace mode13::test {
namespace {

// A tmpfs of a few pages over a fresh folder, for as long as the object lives.
class SmallDisk {
 public:
  explicit SmallDisk(const char* size) {
    mounted_ = mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(dir_.path().c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& path() const { return dir_.path(); }

 private:
  TempDir dir_;
  bool mounted_ = false;
};

struct FullDiskCase {
  const char* name;
  const char* frames;      // MODE13_CAPTURE_FRAMES
  int framesCaptured;      // of the 30 shown, those listed
  const char* size;        // of the disk
  const char* kindNotWritten;  // how the name of the file that fills the disk starts
};

void PrintTo(const FullDiskCase& row, std::ostream* out) { *out << row.name; }

// The files of a run's capture in the order they are written: its frames, then the final ones.
std::vector<std::string> writingOrder(int framesCaptured) {
  std::vector<std::string> names;
  for (int frame = 1; frame <= framesCaptured; ++frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.png", frame);
    names.push_back(name);
  }
  for (const char* name : {"final.png", "final.txt", "final-state.txt", "final-font.bin"})
    names.push_back(name);
  return names;
}

class CaptureOnAFullDisk : public testing::TestWithParam<FullDiskCase> {};

// Which file fills the disk depends on how well the pictures compress: any of its kind,
// with every file before it whole and none after it.
TEST_P(CaptureOnAFullDisk, EndsWith125AndLeavesOnlyWholeFiles) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  const SmallDisk disk(GetParam().size);
  if (!disk.mounted()) GTEST_SKIP() << "this machine lets no tmpfs be mounted (a container?)";
  const ProgramResult result = runProgram({.program = "springlit",
                                           .env = {{"MODE13_KEYS", "@30{Esc down}"},
                                                   {"MODE13_CAPTURE", disk.path()},
                                                   {"MODE13_CAPTURE_FRAMES", GetParam().frames}}});
  EXPECT_EQ(result.exitCode, 125);
  const std::string told = "mode13: MODE13_CAPTURE: cannot write " + disk.path() + "/";
  const std::string reason = ": No space left on device\n";
  ASSERT_TRUE(result.err.starts_with(told) && result.err.ends_with(reason)) << result.err;
  const std::string notWritten =
      result.err.substr(told.size(), result.err.size() - told.size() - reason.size());
  EXPECT_TRUE(notWritten.starts_with(GetParam().kindNotWritten)) << notWritten;

  const std::vector<std::string> order = writingOrder(GetParam().framesCaptured);
  const auto failed = std::find(order.begin(), order.end(), notWritten);
  ASSERT_NE(failed, order.end()) << notWritten;
  std::vector<std::string> expected(order.begin(), failed), found;
  for (const auto& entry : std::filesystem::directory_iterator(disk.path())) {
    found.push_back(entry.path().filename());
    if (found.back().ends_with(".png")) {
      EXPECT_NO_THROW(mode13::test::readIndexedPng(entry.path())) << found.back();
    }
  }
  std::sort(expected.begin(), expected.end());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, expected) << "no temporary file, nothing after " << notWritten;
}

INSTANTIATE_TEST_SUITE_P(
    , CaptureOnAFullDisk,
    testing::Values(FullDiskCase{"FrameOnTheWay", "all", 30, "40k", "frame_"},
                    FullDiskCase{"FinalCaptures", "1000", 0, "4k", "final"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CaptureFailure, FolderBehindOneThatMayNotBeSearchedNamesTheVariable) {
  std::vector<std::string> unprivileged;
  if (geteuid() == 0) {
    if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is needed to drop root";
    unprivileged = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
  }
  const TempDir dir;
  chmod(dir.path().c_str(), 0755);
  std::filesystem::create_directory(dir.file("closed"));
  chmod(dir.file("closed").c_str(), 0600);  // may be listed, not searched
  const std::string folder = dir.file("closed/out");
  const ProgramResult result =
      runProgram({.program = "springlit", .env = {{"MODE13_CAPTURE", folder}}, .prefix = unprivileged});
  EXPECT_EQ(result.exitCode, 125);
  EXPECT_EQ(result.err, "mode13: MODE13_CAPTURE: cannot create the folder '" + folder +
                            "': Permission denied\n");
}

}  // namespace
}  // namespace mode13::test
