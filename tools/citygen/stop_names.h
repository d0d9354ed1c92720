#pragma once
// The stop names the game shows, from TAN's: the place lists, the scenarios and the rides
// spell a few stops otherwise than the TAN data. One table for every line file the generator
// writes (tram, bus, ferry), so that a stop keeps one name across them.

#include <string>
#include <string_view>

namespace citygen {

// The game's spelling of a TAN stop name; the name itself when the table does not list it.
[[nodiscard]] std::string place_stop_name(std::string_view tan_name);

}  // namespace citygen
