#include "engine/os/crash_report.h"

#include <csignal>

#include <gtest/gtest.h>

namespace {

// A crash leaves the signal and a call stack naming this test's binary on standard error, and
// the process still dies of the signal itself (so CTest and a core file see the real cause).
TEST(CrashReport, FatalSignalsReportTheirStackAndKeepTheirDeath) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        int sig;
        const char* text;
    };
    const Case cases[] = {
        {SIGSEGV, "Plantage : signal 11 \\(SIGSEGV\\) dans le fil [0-9]+, adresse 0x[0-9a-f]+\nPile d'appels :\n"},
        {SIGFPE, "Plantage : signal 8 \\(SIGFPE\\) dans le fil [0-9]+\nPile d'appels :\n"},
        {SIGABRT, "Plantage : signal 6 \\(SIGABRT\\) dans le fil [0-9]+\nPile d'appels :\n.*engine_os_tests"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sig);
        EXPECT_EXIT(
            {
                engine::os::CrashReport::install();
                std::raise(c.sig);
            },
            testing::KilledBySignal(c.sig), c.text);
    }
}

// A real fault on the alternate stack: deep recursion runs the thread's stack out.
int deeper(volatile int* depth) {
    volatile char pad[4096];
    pad[0] = static_cast<char>(*depth);
    const int next = *depth + 1;
    *depth = next;
    if (next > (1 << 30)) return pad[0];
    return deeper(depth) + pad[0];
}

TEST(CrashReport, StackOverflowStillReports) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            engine::os::CrashReport::install();
            volatile int depth = 0;
            (void)deeper(&depth);
        },
        testing::KilledBySignal(SIGSEGV), "Plantage : signal 11 \\(SIGSEGV\\)");
}

}  // namespace
