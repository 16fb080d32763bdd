#include "platform/hosts/terminal/redraw_pacer.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

constexpr int noAnswerWait = RedrawPacer::noAnswerWaitMs;

TEST(RedrawPacer, EachRedrawWaitsForTheAnswerToTheLast) {
  RedrawPacer pacer;
  EXPECT_TRUE(pacer.mayRedraw(0));
  pacer.asked(0);
  EXPECT_TRUE(pacer.awaiting());
  EXPECT_FALSE(pacer.mayRedraw(10));
  pacer.answered(20);
  EXPECT_FALSE(pacer.awaiting());
  EXPECT_TRUE(pacer.mayRedraw(20));
  EXPECT_FALSE(pacer.deadlineMs());
}

TEST(RedrawPacer, ATerminalThatNeverAnswersIsDrawnForWithoutWaitingAfterTheFirstWait) {
  RedrawPacer pacer;
  pacer.asked(0);
  EXPECT_EQ(pacer.deadlineMs(), noAnswerWait);
  EXPECT_FALSE(pacer.mayRedraw(noAnswerWait - 1));
  EXPECT_TRUE(pacer.mayRedraw(noAnswerWait));
  pacer.asked(noAnswerWait);
  EXPECT_TRUE(pacer.mayRedraw(noAnswerWait + 1));
  EXPECT_FALSE(pacer.awaiting());
  // An answer after all: from then on the redraws wait again.
  pacer.answered(noAnswerWait + 2);
  pacer.asked(noAnswerWait + 3);
  EXPECT_FALSE(pacer.mayRedraw(noAnswerWait + 4));
}

TEST(RedrawPacer, ATerminalThatAnswersIsWaitedForLongOrSeveralOfItsRoundTrips) {
  RedrawPacer pacer;
  pacer.asked(0);
  pacer.answered(10);
  pacer.asked(10);
  EXPECT_EQ(pacer.deadlineMs(), 10 + RedrawPacer::lostAnswerWaitMs);
  pacer.answered(5000);  // a redraw took 5 s to arrive
  pacer.asked(5000);
  const int wait = RedrawPacer::roundTripsWaited * 4990;
  EXPECT_EQ(pacer.deadlineMs(), 5000 + wait);
  EXPECT_FALSE(pacer.mayRedraw(5000 + wait - 1));
  // An answer lost: given up on, and the terminal still counts as answering.
  EXPECT_TRUE(pacer.mayRedraw(5000 + wait));
  pacer.asked(5000 + wait);
  EXPECT_FALSE(pacer.mayRedraw(5000 + wait + 1));
}

TEST(RedrawPacer, QuestionsForgottenAfterAStopAreNotWaitedFor) {
  RedrawPacer pacer;
  pacer.asked(0);
  pacer.asked(5);
  pacer.forget();
  EXPECT_FALSE(pacer.awaiting());
  EXPECT_TRUE(pacer.mayRedraw(6));
}

TEST(RedrawPacer, TheEndWaitsLongerOverASlowLinkWithinALimit) {
  RedrawPacer pacer;
  EXPECT_EQ(pacer.endWaitMs(), 300);  // never answered yet
  pacer.asked(0);
  pacer.answered(400);
  EXPECT_EQ(pacer.endWaitMs(), 800);
  pacer.asked(1000);
  pacer.answered(6000);
  EXPECT_EQ(pacer.endWaitMs(), RedrawPacer::endWaitLimitMs);
}

}  // namespace
}  // namespace pc
