#pragma once
// KeyTokens: mission texts name keys by their action, "{interact}", and the player reads the
// key they bound: "Appuie sur {interact}" shows "Appuie sur E".

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace game {

class KeyTokens {
public:
    // The names shown for actions the input map may lack (a test scene, a stripped config).
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> DEFAULT_NAMES = {{
        {"interact", "E"},
        {"phone", "Tab"},
        {"home_edit", "N"},
        {"home_colour", "C"},
        {"jump", "Espace"},
        {"sprint", "Maj"},
    }};

    // `text` with each "{action}" (lower-case letters and "_") replaced by the current name of
    // that action's key; a token naming no known action stays as written.
    [[nodiscard]] static std::string fill(std::string_view text);
    // The key's name of a game input action (the pause menu's naming), else its default name,
    // else nullopt.
    [[nodiscard]] static std::optional<std::string> key_of(std::string_view action);
};

}  // namespace game
