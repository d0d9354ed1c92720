#pragma once
// The user arguments of the command line: everything after an optional "--" separator, or,
// without one, every argument after the program name. A flag is "--name", a valued option
// "--name=value"; when several arguments match, the first one wins.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::os {

class UserArgs {
public:
    UserArgs() = default;
    // Takes the user arguments as they are (already past any separator).
    explicit UserArgs(std::vector<std::string> args);
    // Applies the separator rule to a whole command line (argv[0] is the program).
    [[nodiscard]] static UserArgs from_command_line(int argc, const char* const* argv);

    // Whether one argument is exactly `name` ("--performance").
    [[nodiscard]] bool has_flag(std::string_view name) const;
    // The rest of the first argument that begins with `prefix` ("--quality=" gives "ultra").
    [[nodiscard]] std::optional<std::string> value_of(std::string_view prefix) const;
    // Whether any argument begins with `prefix` ("--scenario" matches "--scenario=a,b").
    [[nodiscard]] bool starts_with_any(std::string_view prefix) const;
    // Every user argument, in command-line order.
    [[nodiscard]] const std::vector<std::string>& all() const { return args_; }

    // The process-wide arguments: main() sets them once before any other thread starts;
    // tests replace them. Empty until set.
    [[nodiscard]] static const UserArgs& current();
    static void set_current(UserArgs args);

private:
    std::vector<std::string> args_;
};

}  // namespace engine::os
