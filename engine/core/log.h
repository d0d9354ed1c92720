#pragma once
// Game output. Warnings go to standard error in the game's form "ClassName : message";
// report lines (the automation output) go to standard output, one flushed line each.
// Nothing else writes to standard output.

#include <functional>
#include <string>
#include <string_view>

namespace engine::log {

enum class Level { info, warning, error };

// Standard error: "ClassName : message".
void warning(std::string_view class_name, std::string_view message);
void error(std::string_view class_name, std::string_view message);
// Standard error, a line the game words itself in full ("LoadingScreen: plan inconnu ...").
void warning_line(std::string_view line);
void error_line(std::string_view line);
// Standard error, for progress lines that are not warnings.
void info(std::string_view line);
// Standard output, flushed: report lines such as "SCENARIO PASS ...".
void report(std::string_view line);

// Tests capture what would be written. The sink receives the finished line (without newline).
// While a sink is installed nothing reaches the real streams.
using Sink = std::function<void(Level level, bool to_stdout, std::string_view line)>;
void set_sink(Sink sink);
void clear_sink();

}  // namespace engine::log
