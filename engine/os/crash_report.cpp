/*
 * Reports a fatal signal on standard error, then lets that signal end the process. install()
 * prepares beforehand what the handler needs: a warmed-up backtrace(), an alternate stack and the
 * registrations. The handler then formats its text in stack buffers and sends it out through
 * put().
 */
#include "engine/os/crash_report.h"

#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace engine::os {

namespace {

constexpr int SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int MAX_FRAMES = 64;
// The alternate stack: static, so that nothing is allocated when the handler runs.
alignas(16) char crash_stack[64 * 1024];
// Set by the first report and not cleared, so a fault raised while reporting goes straight to the
// default action.
volatile sig_atomic_t reporting = 0;

// Only async-signal-safe calls from here on: write(2), no stdio, no allocation.
void put(const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        // write() may take only part of the text, so the loop goes on from where it stopped. It
        // gives up on an error, as a closed stderr would otherwise keep it here forever.
        const ssize_t n = ::write(STDERR_FILENO, text, left);
        if (n <= 0) return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

void put_number(long value) {
    char digits[24];
    int i = static_cast<int>(sizeof(digits)) - 1;
    digits[i] = '\0';
    const bool negative = value < 0;
    // Negated as unsigned, because the smallest long has no positive counterpart and negating it
    // as signed would overflow.
    unsigned long v = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    // Digits are filled in from the end, so -42 stores '2', '4', then '-'. The body runs at least
    // once, so 0 prints as "0".
    do {
        digits[--i] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0 && i > 1);
    if (negative) digits[--i] = '-';
    put(digits + i);
}

const char* signal_name(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
        default: return "?";
    }
}

void on_fatal_signal(int sig, siginfo_t* info, void*) {
    if (reporting == 0) {
        reporting = 1;
        put("\nPlantage : signal ");
        put_number(sig);
        put(" (");
        put(signal_name(sig));
        put(") dans le fil ");
        put_number(static_cast<long>(::syscall(SYS_gettid)));
        if (sig == SIGSEGV || sig == SIGBUS) {
            put(", adresse 0x");
            // Two hex digits per byte and the terminator: 17 characters for an 8-byte pointer,
            // leading zeros included.
            char hex[2 * sizeof(void*) + 1];
            auto address = reinterpret_cast<unsigned long>(info ? info->si_addr : nullptr);
            for (int i = static_cast<int>(sizeof(hex)) - 2; i >= 0; --i) {
                hex[i] = "0123456789abcdef"[address & 0xF];
                address >>= 4;
            }
            hex[sizeof(hex) - 1] = '\0';
            put(hex);
        }
        put("\nPile d'appels :\n");
        void* frames[MAX_FRAMES];
        const int count = ::backtrace(frames, MAX_FRAMES);
        ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
    }
    // The default action: the process dies of the same signal, with its core file.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

}  // namespace

void CrashReport::install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // backtrace() loads libgcc on its first call, which allocates: do it now, not in the handler.
    void* warm[1];
    (void)::backtrace(warm, 1);
    stack_t stack{};
    stack.ss_sp = crash_stack;
    stack.ss_size = sizeof(crash_stack);
    ::sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = on_fatal_signal;
    // SA_SIGINFO brings the faulting address; SA_ONSTACK moves the handler to the alternate stack,
    // without which a stack overflow would leave it no room to run.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // Other signals stay unblocked in the handler. The one being handled is blocked until it
    // returns, which is when the raised signal takes effect.
    sigemptyset(&action.sa_mask);
    for (const int sig : SIGNALS) ::sigaction(sig, &action, nullptr);
}

}  // namespace engine::os
