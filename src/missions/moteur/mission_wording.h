#pragma once
// MissionWording: the engine's wordings filled with their arguments. An entry of the text
// table holds %s (a text), %d (a whole number) and %02d (a whole number of two digits at
// least), taken in order; "%%" is one "%". The filling is our own, never a printf of data: a
// placeholder without its argument stays as written, and an entry whose placeholders do not
// match the arguments given warns once per key.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "src/missions/moteur/mission_values.h"

namespace game::missions {

class MissionWording {
public:
    // `args`: texts and numbers; a text that reads as a whole number also fills %d.
    [[nodiscard]] static std::string fill(std::string_view form, const Json& args, std::string_view key);
    [[nodiscard]] static std::string fill(std::string_view form, const std::vector<std::string>& args,
                                          std::string_view key);
    // A value as shown inside a sentence: a text as written, a whole real without decimals,
    // anything else as compact JSON.
    [[nodiscard]] static std::string shown(const Json& value);
    // Forgets which keys already warned (tests).
    static void clear();

private:
    static std::set<std::string, std::less<>>& warned();
};

}  // namespace game::missions
