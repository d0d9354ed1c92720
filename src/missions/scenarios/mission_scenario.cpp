/*
 * Prepares the state a mission scenario starts from: won history entries for the missions it
 * depends on, and the hour to freeze the clock at. The hour read from the command line is handed
 * to the function that weighs it against the definition's own.
 */
#include "src/missions/scenarios/mission_scenario.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "src/missions/moteur/mission_catalogue.h"
#include "src/missions/moteur/mission_progress.h"

namespace game::missions {

void MissionScenario::_grant_prerequisites(MissionProgress& progress, const MissionCatalogue& catalogue, const Json& def) {
    const Json* needs = find_key(def, "prerequis");
    const Json* ids = needs ? find_key(*needs, "missions") : nullptr;
    if (!ids || !ids->is_array()) return;
    for (const Json& id : *ids) {
        if (!id.is_string()) continue;
        const std::string& key = id.get_ref<const std::string&>();
        // This test also ends the recursion: if A needs B and B needs A, the second visit to
        // either finds its entry.
        if (progress.history.contains(key)) continue;
        progress.history[key] = Json{{"fois", 1}, {"reussites", 1}, {"derniere", ""}, {"meilleur_temps", 0.0}};
        const Json* sequel_of = catalogue.definition(key);
        if (sequel_of) _grant_prerequisites(progress, catalogue, *sequel_of);
    }
}

double MissionScenario::hour(const Json& def, std::optional<double> option) {
    if (option) return *option;
    const Json* test = find_key(def, "test");
    return test && has_real(*test, "heure") ? real_of(*test, "heure") : DEFAULT_HOUR;
}

std::optional<double> MissionScenario::hour_option(std::span<const std::string> args) {
    constexpr std::string_view prefix = HOUR_OPTION;
    std::optional<double> found;
    for (const std::string& arg : args) {
        if (!arg.starts_with(prefix)) continue;
        const std::string_view text = std::string_view(arg).substr(prefix.size());
        double value = 0.0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text must be a finite number: "14.5" passes, "14h" and "inf" do not. The last
        // valid option wins.
        if (error == std::errc() && end == text.data() + text.size() && std::isfinite(value)) found = value;
    }
    return found;
}

}  // namespace game::missions
