#pragma once
// AutosaveRequests: the members of group "sauvegarde" (the pause menu) write an automatic save
// for a reason ("mission_lancee", "point_de_reprise", "mission_reussie" ...), only in a started
// session with saves enabled.

#include <string_view>

namespace game {

class AutosaveRequests {
public:
    static constexpr const char* GROUP = "sauvegarde";

    virtual ~AutosaveRequests() = default;
    virtual void autosave(std::string_view reason) = 0;
};

}  // namespace game
