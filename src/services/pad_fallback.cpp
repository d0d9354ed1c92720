/*
 * Supplies an SDL mapping line for a pad the input layer does not know. apply() passes the pad's
 * GUID and name and the system name to mapping_for(), which gets the vendor and product ids from
 * ids_of() and looks up the system and ids together in a fixed table. An empty string means
 * failure at each step, and apply() then leaves the input layer as it was.
 */
#include "src/services/pad_fallback.h"

#include <algorithm>
#include <cctype>

#include "engine/input/input.h"
#include "engine/os/machine.h"

namespace game {
namespace {

// In SDL's notation bN is a button, aN an axis and h0.M a direction of hat 0, where M is 1 for up,
// 2 right, 4 down and 8 left.
constexpr std::string_view PS3_LINUX =
    "a:b0,b:b1,back:b8,dpdown:b14,dpleft:b15,dpright:b16,dpup:b13,guide:b10,leftshoulder:b4,"
    "leftstick:b11,lefttrigger:a2,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b12,righttrigger:a5,"
    "rightx:a3,righty:a4,start:b9,x:b3,y:b2";
// The "~" after a3 and a4 reverses those trigger axes.
constexpr std::string_view PS3_WINDOWS =
    "a:b2,b:b1,back:b9,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,"
    "leftstick:b10,lefttrigger:a3~,leftx:a0,lefty:a1,rightshoulder:b7,rightstick:b11,righttrigger:a4~,"
    "rightx:a2,righty:a5,start:b8,x:b3,y:b0";
// Here the triggers are mapped to buttons, b8 and b9, not to axes.
constexpr std::string_view PS3_MACOS =
    "a:b14,b:b13,back:b0,dpdown:b6,dpleft:b7,dpright:b5,dpup:b4,guide:b16,leftshoulder:b10,"
    "leftstick:b1,lefttrigger:b8,leftx:a0,lefty:a1,rightshoulder:b11,rightstick:b2,righttrigger:b9,"
    "rightx:a2,righty:a3,start:b3,x:b15,y:b12";
constexpr std::string_view GENERIC_HAT =
    "a:b2,b:b1,back:b8,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b4,"
    "leftstick:b10,lefttrigger:b6,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b11,righttrigger:b7,"
    "rightx:a2,righty:a3,start:b9,x:b3,y:b0";
// The same pad family without a guide button.
constexpr std::string_view GENERIC_HAT_NO_GUIDE =
    "a:b2,b:b1,back:b8,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,leftshoulder:b4,"
    "leftstick:b10,lefttrigger:b6,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b11,righttrigger:b7,"
    "rightx:a2,righty:a3,start:b9,x:b3,y:b0";

}  // namespace

// Keys are compared exactly, so the ids must be in lower case, as ids_of() returns them, and the
// system must be spelled as os_name() gives it: "macOS", not "Mac OS X".
const std::array<PadMappingRow, 7> PadFallback::MAPPINGS = {{
    {"Linux|054c:0268", PS3_LINUX},
    {"Windows|054c:0268", PS3_WINDOWS},
    {"macOS|054c:0268", PS3_MACOS},
    {"Linux|2563:0575", GENERIC_HAT},
    {"Windows|2563:0575", GENERIC_HAT},
    {"Linux|2563:0523", GENERIC_HAT_NO_GUIDE},
    {"Linux|0e8f:0800", GENERIC_HAT_NO_GUIDE},
}};

std::string PadFallback::ids_of(std::string_view guid) {
    constexpr size_t GUID_LENGTH = 32;
    // The length test also keeps the substr() offsets below in range.
    if (guid.size() != GUID_LENGTH) return {};
    // The cast matters because isxdigit() is undefined for negative values, which a plain char can
    // hold.
    if (!std::all_of(guid.begin(), guid.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return {};
    std::string ids;
    // Vendor at characters 9 to 12 and product at 17 to 20, each low byte first.
    for (const size_t at : {10, 8}) ids.append(guid.substr(at, 2));
    ids.push_back(':');
    // With the GUID 030000004c0500006802000011010000, characters 8 to 11 counted from 0 are "4c05"
    // and 16 to 19 are "6802", which gives "054c:0268".
    for (const size_t at : {18, 16}) ids.append(guid.substr(at, 2));
    std::transform(ids.begin(), ids.end(), ids.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return ids;
}

std::string PadFallback::mapping_for(std::string_view guid, std::string_view joy_name, std::string_view platform) {
    const std::string ids = ids_of(guid);
    if (ids.empty()) return {};
    const std::string key = std::string(platform) + "|" + ids;
    const auto row = std::find_if(MAPPINGS.begin(), MAPPINGS.end(), [&](const PadMappingRow& r) { return r.key == key; });
    if (row == MAPPINGS.end()) return {};
    // Commas separate the fields of a mapping, so the name must not hold any.
    std::string name(joy_name);
    // A comma becomes a space instead of vanishing, so "Pad,Pro" reads "Pad Pro".
    std::replace(name.begin(), name.end(), ',', ' ');
    // SDL calls this platform "Mac OS X" in mappings, while the table keys say "macOS"; the other
    // system names pass through unchanged.
    const std::string_view system = platform == "macOS" ? std::string_view("Mac OS X") : platform;
    return std::string(guid) + "," + name + "," + std::string(row->body) + ",platform:" + std::string(system);
}

bool PadFallback::apply(int device) {
    using engine::input::Input;
    // A pad that is already recognised keeps its own mapping, even if the table has a row for it.
    if (Input::is_joy_known(device)) return false;
    const engine::input::JoyInfo info = Input::joy_info(device);
    const std::string mapping = mapping_for(info.guid, info.name, engine::os::Machine::os_name());
    if (mapping.empty()) return false;
    return Input::add_mapping(mapping);
}

}  // namespace game
