#pragma once
// KeyHelpLearning: one player's key-help state, saved as the section "aide_touches" of their
// save: how often each entry was used, the display mode the player chose ("toujours", "auto",
// "jamais") and the mode that was in force before "jamais", and whether the two reminders were
// seen. A section of the wrong shape gives a fresh state; bad counts and modes are dropped one
// by one and the rest loads.

#include <map>
#include <string>
#include <string_view>

#include "engine/io/json_file.h"

namespace game {

class KeyHelpLearning {
public:
    static constexpr std::string_view MODE_ALWAYS = "toujours";
    static constexpr std::string_view MODE_AUTO = "auto";
    static constexpr std::string_view MODE_NEVER = "jamais";
    static constexpr int MAX_COUNT = 99;

    [[nodiscard]] static bool is_mode(std::string_view m);
    // "toujours" for the audience "enfant", "auto" for every other (an empty one included).
    [[nodiscard]] static std::string_view default_mode(std::string_view kind);

    // The chosen mode, else the audience's default.
    [[nodiscard]] std::string_view mode(std::string_view kind) const;
    // Anything but the three modes is ignored. Choosing "jamais" remembers the mode in force.
    void set_mode(std::string_view m, std::string_view kind);

    [[nodiscard]] const std::string& chosen_mode() const { return chosen_mode_; }
    [[nodiscard]] const std::string& mode_before() const { return mode_before_; }
    [[nodiscard]] int uses(std::string_view id) const;

    void reset();
    [[nodiscard]] engine::io::Json to_save() const;
    void from_save(const engine::io::Json& d);

private:
    std::map<std::string, int, std::less<>> counts_;
    std::string chosen_mode_;
    std::string mode_before_;
    bool hide_reminder_seen_ = false;
    bool show_reminder_seen_ = false;
};

}  // namespace game
