// The terminal host's side of the progressive keyboard protocol, against a terminal of
// the test's own on a pseudo-terminal: it is pushed only when the terminal answers the
// query, its key reports drive the keyboard, and it is popped at the end.

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/pty_job.h"

namespace mode13::test {
namespace {

using namespace sequence;

// Where `parts` are found one after the other in `text`, each after the one before.
bool inOrder(const std::string& text, std::initializer_list<const char*> parts) {
  std::size_t at = 0;
  for (const char* part : parts) {
    at = text.find(part, at);
    if (at == std::string::npos) return false;
    ++at;
  }
  return true;
}

TEST(KeyboardProtocol, UsedWhereTheTerminalOffersItAndPoppedAtTheEnd) {
  PtyJob job({.program = "springlit"}, {.keyboardProtocol = true});
  ASSERT_TRUE(job.waitFor(keyboardProtocolQuery));
  ASSERT_TRUE(job.waitFor(alternateScreen));
  ASSERT_TRUE(job.waitFor(keyboardProtocolPush));
  const std::size_t pushed = job.mark();
  job.type("\x1b[27u");  // Escape as the protocol reports it
  const auto status = job.waitForEnd();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  // Each screen may keep flags of its own: popped before the switch, pushed after it.
  EXPECT_TRUE(inOrder(job.outputSince(pushed),
                      {keyboardProtocolPop, mainScreen, keyboardProtocolPush, keyboardProtocolPop}))
      << job.outputSince(pushed);
  EXPECT_TRUE(sameModes(job.modes(), job.modesAtStart()));
}

TEST(KeyboardProtocol, NotPushedWhereTheTerminalDoesNotAnswer) {
  PtyJob job({.program = "springlit"});  // answers only the device attributes
  ASSERT_TRUE(job.waitFor(keyboardProtocolQuery));
  ASSERT_TRUE(job.waitFor(alternateScreen));
  job.type("\x1b");  // a bare Escape, taken as the key after its timeout
  const auto status = job.waitForEnd();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_EQ(job.output().find("\x1b[>"), std::string::npos);
  EXPECT_EQ(job.output().find(keyboardProtocolPop), std::string::npos);
  EXPECT_TRUE(inOrder(job.output(), {alternateScreen, mainScreen}));
}

}  // namespace
}  // namespace mode13::test
