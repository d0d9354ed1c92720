#pragma once
// Controller mappings for a few pads that the platform's input layer does not recognise,
// keyed by the system and the pad's vendor and product ids. Main thread only.

#include <array>
#include <string>
#include <string_view>

namespace game {

struct PadMappingRow {
    std::string_view key;   // system name, "|", vendor and product ids ("Linux|054c:0268")
    std::string_view body;  // SDL game controller mapping, without GUID, name and platform
};

class PadFallback {
public:
    static const std::array<PadMappingRow, 7> MAPPINGS;

    // "vvvv:pppp" in lower-case hexadecimal, read from an SDL joystick GUID (both ids are
    // stored low byte first); "" when the GUID is not 32 hexadecimal digits.
    [[nodiscard]] static std::string ids_of(std::string_view guid);
    // The complete mapping for that pad on that system ("Linux", "Windows" or "macOS"); ""
    // when the table has no row for it.
    [[nodiscard]] static std::string mapping_for(std::string_view guid, std::string_view joy_name,
                                                 std::string_view platform);
    // Adds the table's mapping for the connected pad `device` when the input layer does not
    // recognise it; true when the input layer took a mapping.
    static bool apply(int device);
};

}  // namespace game
