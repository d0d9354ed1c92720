#pragma once
// What the program leaves on standard error when it dies of a fatal signal: the signal, the
// thread and the call stack (module and offset of each frame, so that
// `addr2line -f -C -e build/brumaline 0x…` names the line), then the default action of the
// signal, so that a core file and the exit status stay what they would have been.

namespace engine::os {

class CrashReport {
public:
    // Installs the handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT, run on a stack of
    // its own for the calling thread (a stack overflow there still reports). Call it first
    // thing in main; only the first call does anything.
    static void install();
};

}  // namespace engine::os
