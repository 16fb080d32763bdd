#include "tests/support/final_state.h"

#include <sstream>

#include "tests/support/program_run.h"

namespace mode13::test {

FinalState::FinalState(const std::string& captureFolder) {
  std::istringstream lines(readFile(captureFolder + "/final-state.txt"));
  for (std::string line; std::getline(lines, line);) {
    const auto equals = line.find('=');
    if (equals != std::string::npos) values_[line.substr(0, equals)] = line.substr(equals + 1);
  }
}

std::string FinalState::operator[](const std::string& name) const {
  const auto found = values_.find(name);
  return found == values_.end() ? "(no " + name + ")" : found->second;
}

}  // namespace mode13::test
