#include "src/ui/invite_line.h"

#include "engine/core/scene_tree.h"
#include "src/ui/contracts/key_help_view.h"

namespace game {

std::string_view InviteLine::short_form(std::string_view text) {
    static constexpr std::string_view SEP = " : ";
    const size_t at = text.find(SEP);
    return at == std::string_view::npos ? text : text.substr(at + SEP.size());
}

bool InviteLine::shown(std::string_view text, std::span<const std::string> capsules, int64_t now_ms) {
    if (text != text_) {
        text_.assign(text);
        since_ms_ = now_ms;
    }
    if (text.empty()) return false;
    const std::string_view label = short_form(text);
    for (const std::string& c : capsules) {
        const std::string_view cap(c);
        if (cap.size() >= label.size() + 2 && cap.ends_with(label) &&
            cap.substr(cap.size() - label.size() - 2, 2) == ": ") {
            return false;
        }
    }
    return now_ms - since_ms_ >= HOLD_MS;
}

std::vector<std::string> InviteLine::capsules(const engine::SceneTree& tree) {
    const KeyHelpView* bar = tree.first_in_group<KeyHelpView>(KeyHelpView::GROUP);
    if (!bar || !bar->bar_visible()) return {};
    return bar->capsule_texts();
}

}  // namespace game
