// EndSignal and EndingSignals in the browser, where no signal ever comes: a run ends by
// the program's own exit, the page's key script or the page itself (which simply never
// wakes it again).

#include "platform/posix/end_signal.h"

#include <cstdlib>

#include "platform/posix/ending_signals.h"

namespace pc {

EndSignal::EndSignal() = default;
int EndSignal::take() { return 0; }
void EndSignal::endWith(int signal) { std::_Exit(128 + signal); }
bool EndSignal::asked() { return false; }
void EndSignal::setUrgentRestore(void (*)()) {}
void EndSignal::restoreUrgently() {}

EndingSignals::EndingSignals() = default;

}  // namespace pc
