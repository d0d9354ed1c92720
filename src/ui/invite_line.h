#pragma once
// InviteLine: the hold-off of an interaction invite ("E : Parler à Léa"). A text shows once it
// has stayed the same for HOLD_MS, so that walking past a giver does not flash it, and never
// while the key-help bar already ends one of its capsules with it.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class SceneTree;
}

namespace game {

class InviteLine {
public:
    static constexpr int64_t HOLD_MS = 500;

    // True when `text` is not empty, no capsule ends with ": " and its short form, and the text
    // has not changed for HOLD_MS (ms on the caller's clock; a new text restarts the wait).
    bool shown(std::string_view text, std::span<const std::string> capsules, int64_t now_ms);
    // The capsule texts of the key-help bar while it is visible, else none.
    [[nodiscard]] static std::vector<std::string> capsules(const engine::SceneTree& tree);
    // What the bar would carry of an invite: its label without the key ("Parler à Léa" of
    // "E : Parler à Léa"), the whole text when it names no key.
    [[nodiscard]] static std::string_view short_form(std::string_view text);

private:
    std::string text_;
    int64_t since_ms_ = 0;
};

}  // namespace game
