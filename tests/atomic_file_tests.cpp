// Files that appear whole or not at all.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/posix/atomic_file.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace {

using mode13::test::FileSizeLimit;
using mode13::test::readFile;
using mode13::test::TempDir;
using mode13::test::writeFile;

// Hidden names are counted too, since directory_iterator skips only the dot and dot-dot entries,
// so a temporary file left behind under such a name raises the count.
std::size_t entries(const std::string& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

TEST(AtomicFile, CommitReplacesTheFileAndLeavesNothingElse) {
  const TempDir dir;
  writeFile(dir.file("kept"), "old contents");
  pc::writeFileAtomically(dir.file("kept"), "new");
  EXPECT_EQ(readFile(dir.file("kept")), "new");
  EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(AtomicFile, TheNewFileHasTheModeTheUmaskGives) {
  const TempDir dir;
  // The umask belongs to the whole process, so the old one is put back right after the write. With
  // 027 a file asked for as 0666 comes out as 0640.
  const mode_t previous = umask(027);
  pc::writeFileAtomically(dir.file("made"), "x");
  umask(previous);
  struct stat made {};
  ASSERT_EQ(stat(dir.file("made").c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 0777, 0640u);
}

TEST(AtomicFile, WithoutCommitTheOldFileStaysAndTheTemporaryGoes) {
  const TempDir dir;
  writeFile(dir.file("kept"), "old");
  {
    // The inner block destroys the object with no commit called, so the checks below see the
    // folder after its destructor has run.
    pc::AtomicFile file(dir.file("kept"));
    file.write("half", 4);
  }
  EXPECT_EQ(readFile(dir.file("kept")), "old");
  EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(AtomicFile, LinkAtThePathIsReplacedNotFollowed) {
  const TempDir dir;
  writeFile(dir.file("target"), "keep");
  std::filesystem::create_symlink(dir.file("target"), dir.file("link"));
  pc::writeFileAtomically(dir.file("link"), "new", pc::AtomicFile::Durability::synced);
  EXPECT_EQ(readFile(dir.file("target")), "keep");
  EXPECT_FALSE(std::filesystem::is_symlink(dir.file("link")));
  EXPECT_EQ(readFile(dir.file("link")), "new");
}

// Two programs saving pictures in one folder at once: each finds 003 free when it starts.
TEST(AtomicFile, InANumberedSeriesEachWriterKeepsItsOwnFileAndReplacesNothing) {
  const TempDir dir;
  writeFile(dir.file("shot-001.png"), "someone's");
  // The link points to nothing, so a test that follows links would call 002 free; the series must
  // still count the name as taken.
  std::filesystem::create_symlink(dir.file("nowhere"), dir.file("shot-002.png"));
  const pc::FileName series = pc::FileName::numbered(dir.path(), "shot-", ".png");
  // Both are made before either commits, so both settle on 003.
  pc::AtomicFile first(series), second(series);
  EXPECT_EQ(first.path(), dir.file("shot-003.png"));
  EXPECT_EQ(second.path(), dir.file("shot-003.png"));
  first.write("first", 5);
  second.write("second", 6);
  // The second writer commits first and gets 003. The first then finds that name taken and moves
  // on to 004, which is why its path is read again after the commit.
  second.commit();
  first.commit();
  EXPECT_EQ(second.path(), dir.file("shot-003.png"));
  EXPECT_EQ(first.path(), dir.file("shot-004.png"));
  EXPECT_EQ(readFile(dir.file("shot-003.png")), "second");
  EXPECT_EQ(readFile(dir.file("shot-004.png")), "first");
  EXPECT_EQ(readFile(dir.file("shot-001.png")), "someone's");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("shot-002.png")));
  // The four are 001, the link 002, 003 and 004, so neither writer left a temporary file.
  EXPECT_EQ(entries(dir.path()), 4u);
}

TEST(AtomicFile, ErrorsNameThePathAndLeaveNoFile) {
  const TempDir dir;
  try {
    pc::writeFileAtomically(dir.file("missing/file"), "x");
    ADD_FAILURE() << "a file in a missing folder was written";
  } catch (const pc::AtomicFileError& error) {
    EXPECT_EQ(std::string(error.what()), dir.file("missing/file") + ": No such file or directory");
  }
  {
    // The limit lasts only for this block. The 1000 bytes exceed its 100, so the write itself
    // fails, after the path has proved usable.
    const FileSizeLimit limit(100);
    try {
      pc::writeFileAtomically(dir.file("big"), std::string(1000, 'x'));
      ADD_FAILURE() << "a write beyond the file size limit succeeded";
    } catch (const pc::AtomicFileError& error) {
      EXPECT_EQ(std::string(error.what()), dir.file("big") + ": File too large");
    }
  }
  // Zero also shows that the missing folder was not created on the way.
  EXPECT_EQ(entries(dir.path()), 0u);
}

}  // namespace
