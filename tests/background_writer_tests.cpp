// The thread that compresses and writes captures and recordings: its pieces run in order,
// a failure comes back to the thread that gives the next piece or waits for the end, and
// what waits behind a failure is dropped.

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/capture/background_writer.h"

namespace {

TEST(BackgroundWriter, RunsThePiecesInOrderAndFinishWaitsForThemAll) {
  std::vector<int> done;  // written by the writer's thread alone until finish returns
  pc::BackgroundWriter writer;
  for (int i = 0; i < 100; ++i) writer.add([&done, i] { done.push_back(i); });
  writer.finish();
  ASSERT_EQ(done.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(done[i], i);
}

TEST(BackgroundWriter, AFailureComesBackOnceAndWhatWaitsBehindItIsDropped) {
  std::atomic<int> after{0};
  pc::BackgroundWriter writer;
  writer.add([] { throw std::runtime_error("disk full"); });
  bool thrown = false;
  for (int i = 0; i < 50 && !thrown; ++i) {
    try {
      writer.add([&after] { ++after; });
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "disk full");
      thrown = true;
    }
  }
  try {
    writer.finish();
    EXPECT_TRUE(thrown) << "the failure never came back";
  } catch (const std::runtime_error& error) {
    EXPECT_FALSE(thrown) << "the failure came back twice";
    EXPECT_STREQ(error.what(), "disk full");
  }
  // The pieces that waited behind it were dropped, not run.
  EXPECT_EQ(after.load(), 0);
}

}  // namespace
