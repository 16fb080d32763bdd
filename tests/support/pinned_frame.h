#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>

#include "platform/capture/screen_image.h"

namespace mode13::test {

// 64-bit FNV-1a, to pin pictures that a test has checked.
inline std::uint64_t hashBytes(std::span<const std::uint8_t> bytes,
                               std::uint64_t hash = 14695981039346656037ull) {
  for (std::uint8_t byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
  return hash;
}

// Where a test leaves files to look at: beside its report (--gtest_output), else the
// working folder.
std::string testOutputFolder();

// Success where the hash is the pinned one. Else the picture is written as a PNG to the
// test's output folder, named after the test and `what`, and the failure names the file.
::testing::AssertionResult pinnedPicture(const pc::ScreenImage& picture, std::uint64_t hash,
                                         std::uint64_t pinned, const std::string& what);

// The same, with the hash of the picture's pixels.
::testing::AssertionResult pinnedPicture(const pc::ScreenImage& picture, std::uint64_t pinned,
                                         const std::string& what);

}  // namespace mode13::test
