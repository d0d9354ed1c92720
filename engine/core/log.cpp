/*
 * Sends each log line, under one mutex, either to an installed sink or to stdout or stderr. The
 * public functions differ only in level, stream and class name prefix, and all end in emit.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <mutex>

namespace engine::log {
namespace {

// Created on first use, so logging also works from other files' static initialisers.
std::mutex& lock() {
    static std::mutex m;
    return m;
}

Sink& sink() {
    static Sink s;
    return s;
}

void emit(Level level, bool to_stdout, std::string_view line) {
    std::lock_guard guard(lock());
    if (sink()) {
        // The sink runs with the mutex held: it must not log or replace the sink itself.
        sink()(level, to_stdout, line);
        return;
    }
    FILE* out = to_stdout ? stdout : stderr;
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
    std::fflush(out);
}

std::string join(std::string_view class_name, std::string_view message) {
    std::string line;
    // The 3 is the length of the " : " separator.
    line.reserve(class_name.size() + message.size() + 3);
    line.append(class_name).append(" : ").append(message);
    return line;
}

}  // namespace

void warning(std::string_view class_name, std::string_view message) {
    emit(Level::warning, false, join(class_name, message));
}

void error(std::string_view class_name, std::string_view message) {
    emit(Level::error, false, join(class_name, message));
}

void warning_line(std::string_view line) { emit(Level::warning, false, line); }

void error_line(std::string_view line) { emit(Level::error, false, line); }

void info(std::string_view line) { emit(Level::info, false, line); }

void report(std::string_view line) { emit(Level::info, true, line); }

void set_sink(Sink s) {
    std::lock_guard guard(lock());
    sink() = std::move(s);
}

// An empty sink sends lines back to the standard streams.
void clear_sink() { set_sink(nullptr); }

}  // namespace engine::log
