// Captures that cannot be written: the run ends with exit code 125 and one line naming
// MODE13_CAPTURE and the file, and no empty or partial file is left behind.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
  const char* frames;         // MODE13_CAPTURE_FRAMES
  const char* size;           // of the disk
  const char* fileNotWritten;
};

void PrintTo(const FullDiskCase& row, std::ostream* out) { *out << row.name; }

class CaptureOnAFullDisk : public testing::TestWithParam<FullDiskCase> {};

TEST_P(CaptureOnAFullDisk, EndsWith125AndLeavesOnlyWholeFiles) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  const SmallDisk disk(GetParam().size);
  if (!disk.mounted()) GTEST_SKIP() << "this machine lets no tmpfs be mounted (a container?)";
  const ProgramResult result = runProgram({.program = "springlit",
                                           .env = {{"MODE13_KEYS", "@30{Esc down}"},
                                                   {"MODE13_CAPTURE", disk.path()},
                                                   {"MODE13_CAPTURE_FRAMES", GetParam().frames}}});
  EXPECT_EQ(result.exitCode, 125);
  EXPECT_EQ(result.err, "mode13: MODE13_CAPTURE: cannot write " + disk.path() + "/" +
                            GetParam().fileNotWritten + ": No space left on device\n");
  for (const auto& entry : std::filesystem::directory_iterator(disk.path())) {
    const std::string name = entry.path().filename();
    EXPECT_NE(name[0], '.') << "a temporary file is left: " << name;
    EXPECT_TRUE(name.ends_with(".png")) << name;
    EXPECT_NO_THROW(mode13::test::readIndexedPng(entry.path())) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    , CaptureOnAFullDisk,
    testing::Values(FullDiskCase{"FrameOnTheWay", "all", "40k", "frame_00004.png"},
                    FullDiskCase{"FinalCaptures", "1000", "4k", "final.txt"}),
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
