#pragma once

#include <map>
#include <string>

namespace mode13::test {

// The machine's state as a program left it: final-state.txt of a capture folder
// (MODE13_CAPTURE), one NAME=value a line. Throws when the file cannot be read.
class FinalState {
 public:
  explicit FinalState(const std::string& captureFolder);

  // The value, or "(no NAME)" where the file has no such line.
  std::string operator[](const std::string& name) const;

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace mode13::test
