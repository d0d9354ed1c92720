/*
 * Turns the process's argv into a list of game arguments and answers simple questions about it by
 * scanning from the front. One list is kept for the whole process in a function-local static,
 * which set_current overwrites in place and current hands out by reference.
 */
#include "engine/os/user_args.h"

#include <algorithm>
#include <utility>

namespace engine::os {
namespace {

UserArgs& current_store() {
    static UserArgs args;
    return args;
}

}  // namespace

UserArgs::UserArgs(std::vector<std::string> args) : args_(std::move(args)) {}

UserArgs UserArgs::from_command_line(int argc, const char* const* argv) {
    std::vector<std::string> all;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] != nullptr) all.emplace_back(argv[i]);
    }
    // The first "--" separates the launcher's own arguments from the game's.
    const auto separator = std::find(all.begin(), all.end(), "--");
    // Cuts through the first separator and keeps later ones: "game -v -- --a -- b" leaves "--a",
    // "--", "b".
    if (separator != all.end()) all.erase(all.begin(), separator + 1);
    return UserArgs(std::move(all));
}

bool UserArgs::has_flag(std::string_view name) const {
    return std::any_of(args_.begin(), args_.end(), [&](const std::string& a) { return a == name; });
}

std::optional<std::string> UserArgs::value_of(std::string_view prefix) const {
    for (const std::string& a : args_) {
        // An argument equal to the prefix gives an empty string, which differs from nullopt for no
        // match.
        if (std::string_view(a).starts_with(prefix)) return a.substr(prefix.size());
    }
    return std::nullopt;
}

bool UserArgs::starts_with_any(std::string_view prefix) const {
    return std::any_of(args_.begin(), args_.end(),
                       [&](const std::string& a) { return std::string_view(a).starts_with(prefix); });
}

// Set once by main() before other threads exist, so reads need no lock.
const UserArgs& UserArgs::current() { return current_store(); }

void UserArgs::set_current(UserArgs args) { current_store() = std::move(args); }

}  // namespace engine::os
