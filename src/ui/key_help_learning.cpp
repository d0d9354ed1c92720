/*
 * Holds the use counts and resolves the display mode, and converts this state to and from JSON. An
 * empty mode string means that no choice was made: `mode` then falls back to the audience's
 * default and `to_save` leaves the field out. `from_save` resets first, then takes whatever has
 * the right type field by field, so a partial section still loads.
 */
#include "src/ui/key_help_learning.h"

#include <cmath>

namespace game {

using engine::io::Json;

bool KeyHelpLearning::is_mode(std::string_view m) { return m == MODE_ALWAYS || m == MODE_AUTO || m == MODE_NEVER; }

std::string_view KeyHelpLearning::default_mode(std::string_view kind) {
    return kind == "enfant" ? MODE_ALWAYS : MODE_AUTO;
}

std::string_view KeyHelpLearning::mode(std::string_view kind) const {
    return is_mode(chosen_mode_) ? std::string_view(chosen_mode_) : default_mode(kind);
}

void KeyHelpLearning::set_mode(std::string_view m, std::string_view kind) {
    if (!is_mode(m)) return;
    const std::string_view now = mode(kind);
    // `now` may be a view into `chosen_mode_`, so it is copied before the next line overwrites
    // that string. For "enfant" with no choice yet, choosing "jamais" stores "toujours" here;
    // choosing "jamais" a second time leaves it alone.
    if (m == MODE_NEVER && now != MODE_NEVER) mode_before_ = std::string(now);
    chosen_mode_ = std::string(m);
}

int KeyHelpLearning::uses(std::string_view id) const {
    const auto it = counts_.find(id);
    return it == counts_.end() ? 0 : it->second;
}

void KeyHelpLearning::reset() {
    counts_.clear();
    chosen_mode_.clear();
    mode_before_.clear();
    hide_reminder_seen_ = false;
    show_reminder_seen_ = false;
}

Json KeyHelpLearning::to_save() const {
    Json out = Json::object();
    Json usages = Json::object();
    for (const auto& [id, n] : counts_) usages[id] = n;
    out["usages"] = std::move(usages);
    out["rappel_cacher"] = hide_reminder_seen_;
    out["rappel_afficher"] = show_reminder_seen_;
    if (!chosen_mode_.empty()) out["mode"] = chosen_mode_;
    if (!mode_before_.empty()) out["mode_avant"] = mode_before_;
    return out;
}

void KeyHelpLearning::from_save(const Json& d) {
    reset();
    if (!d.is_object()) return;
    if (const auto usages = d.find("usages"); usages != d.end() && usages->is_object()) {
        for (auto it = usages->begin(); it != usages->end(); ++it) {
            if (!it->is_number()) continue;
            const double n = it->get<double>();
            if (!std::isfinite(n) || n < 1.0) continue;
            // The cap comes before the cast, so a huge number can't overflow the int: 3.9 loads as
            // 3 and 250 as 99, while 0.5 was skipped above.
            counts_[it.key()] = static_cast<int>(std::min(std::floor(n), static_cast<double>(MAX_COUNT)));
        }
    }
    const auto text = [&d](const char* key) {
        const auto it = d.find(key);
        return it != d.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const auto truth = [&d](const char* key) {
        const auto it = d.find(key);
        return it != d.end() && it->is_boolean() && it->get<bool>();
    };
    if (std::string m = text("mode"); is_mode(m)) chosen_mode_ = std::move(m);
    // `set_mode` never stores "jamais" as the earlier mode, so a save that holds it reads as
    // having none.
    if (std::string m = text("mode_avant"); m == MODE_ALWAYS || m == MODE_AUTO) mode_before_ = std::move(m);
    hide_reminder_seen_ = truth("rappel_cacher");
    show_reminder_seen_ = truth("rappel_afficher");
}

}  // namespace game
