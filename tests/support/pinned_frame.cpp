#include "tests/support/pinned_frame.h"

#include <filesystem>

#include "platform/capture/png_file.h"

namespace mode13::test {

std::string testOutputFolder() {
  std::string report = GTEST_FLAG_GET(output);  // "xml:PATH", "json:PATH" or empty
  const auto colon = report.find(':');
  if (colon == std::string::npos) return ".";
  report = report.substr(colon + 1);
  if (report.empty() || report.ends_with('/')) return report.empty() ? "." : report;
  const std::string folder = std::filesystem::path(report).parent_path().string();
  return folder.empty() ? "." : folder;
}

::testing::AssertionResult pinnedPicture(const pc::ScreenImage& picture, std::uint64_t hash,
                                         std::uint64_t pinned, const std::string& what) {
  if (hash == pinned) return ::testing::AssertionSuccess();
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "." + test->name() + "-" + what;
  for (char& c : name)
    if (c == '/') c = '_';
  const std::filesystem::path folder = testOutputFolder();
  const std::string path = (folder / (name + ".png")).string();
  auto failure = ::testing::AssertionFailure()
                 << what << ": hash " << hash << ", pinned " << pinned << "; ";
  try {
    std::filesystem::create_directories(folder);
    pc::writeIndexedPng(path, picture);
    return failure << "the picture is in "
                   << std::filesystem::absolute(path).lexically_normal().string();
  } catch (const std::exception& error) {
    return failure << "the picture could not be written: " << error.what();
  }
}

::testing::AssertionResult pinnedPicture(const pc::ScreenImage& picture, std::uint64_t pinned,
                                         const std::string& what) {
  return pinnedPicture(picture, hashBytes(picture.pixels), pinned, what);
}

}  // namespace mode13::test
