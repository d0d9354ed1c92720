#pragma once
// DriveTuning: the handling data file, data/vehicles/conduite.json, read on first use and kept
// for the run. A profile is "defaut" overlaid with the profile's own keys (a name without an
// entry takes "citadine"'s); each merged profile and each mode is checked once, and a key
// that is missing or not a finite number in range is reported with the file and the key and
// replaced by a safe value, so that every car gets a whole profile.

#include <string>
#include <string_view>

#include "engine/io/json_file.h"
#include "src/vehicles/ground_grip.h"
#include "src/vehicles/handling_profile.h"

namespace engine {
class Node;
}

namespace game {

class DriveTuning {
public:
    static constexpr std::string_view DATA_PATH = "vehicles/conduite.json";
    static constexpr std::string_view FALLBACK = "citadine";
    static constexpr std::string_view META = "handling";

    // The parsed file; an empty object when it is missing, unreadable or not an object.
    [[nodiscard]] static const engine::io::Json& data();
    // The merged profile of a kind ("parked/suv" uses "suv").
    [[nodiscard]] static const HandlingProfile& profile(std::string_view kind);
    // The profile name of a car: its meta "handling", else its node name in lower case.
    [[nodiscard]] static std::string profile_name_of(const engine::Node& car);
    // The driver-aid mode; "arcade"'s when `mode` has no entry. Without a mode, the settings'.
    [[nodiscard]] static const DriveAids& aids(std::string_view mode);
    [[nodiscard]] static const DriveAids& aids();
    [[nodiscard]] static const GroundGrip& ground_grip();
    // Forgets the file and every profile (tests, a changed data folder).
    static void clear();
};

}  // namespace game
