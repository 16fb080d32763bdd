#pragma once

#include <chrono>
#include <functional>

namespace mode13::test {

// Asks condition every 20 ms until it holds (true) or the timeout has passed (false,
// after one last look): for waiting on another process.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace mode13::test
