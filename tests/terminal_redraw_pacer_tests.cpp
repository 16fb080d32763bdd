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

// A pasted answer-shaped input: on a terminal that never answers, long after the question
// given up on, and on a fresh one, before any question.
TEST(RedrawPacer, AnAnswerNoQuestionAwaitsChangesNothing) {
  RedrawPacer silent;
  silent.asked(0);
  EXPECT_TRUE(silent.mayRedraw(noAnswerWait));
  silent.answered(noAnswerWait + RedrawPacer::lostAnswerWaitMs + 1);
  silent.asked(noAnswerWait + RedrawPacer::lostAnswerWaitMs + 2);
  EXPECT_TRUE(silent.mayRedraw(noAnswerWait + RedrawPacer::lostAnswerWaitMs + 3));

  RedrawPacer fresh;
  fresh.answered(5);
  fresh.asked(10);
  EXPECT_EQ(fresh.deadlineMs(), 10 + noAnswerWait) << "not yet a terminal that answers";
  EXPECT_EQ(fresh.endWaitMs(), 300);
}

// A late answer makes the next redraw wait again, but only as long as a terminal that
// has never answered in time is waited for.
TEST(RedrawPacer, ALateAnswerIsWaitedForAgainAsBriefly) {
  RedrawPacer pacer;
  pacer.asked(0);
  EXPECT_TRUE(pacer.mayRedraw(noAnswerWait));
  pacer.answered(noAnswerWait + 500);
  pacer.asked(noAnswerWait + 600);
  EXPECT_EQ(pacer.deadlineMs(), 2 * noAnswerWait + 600);
  EXPECT_TRUE(pacer.mayRedraw(2 * noAnswerWait + 600));
  pacer.asked(2 * noAnswerWait + 601);
  EXPECT_TRUE(pacer.mayRedraw(2 * noAnswerWait + 602)) << "silent again";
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
