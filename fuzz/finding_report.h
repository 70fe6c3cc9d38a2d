// How a fuzzer reports a broken invariant: a line in the log, then an abort,
// which libFuzzer turns into a crash report and a kept input.
//
// fuzz/run.sh passes -close_fd_mask=2: once the run starts, libFuzzer points
// fd 2 at /dev/null, so that what the libraries under test print there (the
// MPEG decoder, one or more lines for nearly every input) stays out of the
// log, and sends its own and the sanitizers' reports to a copy of fd 2 taken
// then. A finding's line goes to a copy of its own, taken before main, so it
// reaches the log too.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace mellix::fuzz {

// The log, as fd 2 was when the program started.
inline const int findingLog = dup(2);

// "==== finding: WHAT", or "==== finding after AFTER: WHAT".
[[noreturn]] inline void reportFinding(const char* what, const char* after = nullptr) {
    const int fd = findingLog >= 0 ? findingLog : 2;
    if (after != nullptr)
        dprintf(fd, "==== finding after %s: %s\n", after, what);
    else
        dprintf(fd, "==== finding: %s\n", what);
    std::abort();
}

// What the fuzzer was doing when a finding came: a fuzzer that drives a
// sequence of calls names each before making it; the others leave it null.
inline const char* currentCall = nullptr;

// A broken invariant, after the current call if one is named.
[[noreturn]] inline void finding(const char* what) {
    reportFinding(what, currentCall);
}

inline void check(bool condition, const char* what) {
    if (!condition)
        finding(what);
}

} // namespace mellix::fuzz
