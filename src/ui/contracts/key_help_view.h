#pragma once
// KeyHelpView: what the HUD reads of the key-help bar (first node of group "key_help"): whether
// it shows and the texts of its capsules, so that an invite the bar already carries is not shown
// twice.

#include <string>
#include <vector>

namespace game {

class KeyHelpView {
public:
    static constexpr const char* GROUP = "key_help";

    virtual ~KeyHelpView() = default;

    [[nodiscard]] virtual bool bar_visible() const = 0;
    // Each capsule's keys, " : " and its label ("E : Parler"), in the bar's order.
    [[nodiscard]] virtual std::vector<std::string> capsule_texts() const = 0;
};

}  // namespace game
