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

    // True when `text` is not empty, no capsule ends with ": " and the key-help table's short
    // form of it (KeyHelpTable::short_invite), and the text has not changed for HOLD_MS (ms on the caller's clock; a new text restarts the wait).
    bool shown(std::string_view text, std::span<const std::string> capsules, int64_t now_ms);
    // The capsule texts of the key-help bar while it is visible, else none.
    [[nodiscard]] static std::vector<std::string> capsules(const engine::SceneTree& tree);

private:
    std::string text_;
    int64_t since_ms_ = 0;
};

}  // namespace game
