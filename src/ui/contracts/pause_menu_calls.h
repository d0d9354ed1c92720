#pragma once
// The calls the pause menu makes of other areas through groups, beside the save sections and
// the world jump (src/profiles/contracts/save_section.h).

#include <string>
#include <string_view>

#include "engine/io/json_file.h"

namespace game {

// A node of group "missions" or "logement" that a new game brings back to its fresh state
// (the running mission abandoned and every progress cleared; the home given up).
class GameResetListener {
public:
    virtual ~GameResetListener() = default;
    virtual void reset() = 0;
};

// The first node of group "logement": where "Chez moi" of the places page takes the player.
class HomeDestination {
public:
    virtual ~HomeDestination() = default;
    // A teleport destination ({"id", "name", "lon", "lat", ...}) before the home's door, or an
    // empty object without a home.
    [[nodiscard]] virtual engine::io::Json teleport_location() const = 0;
};

// The first node of group "sauvegarde" (the pause menu): the saves other areas ask for.
class AutosaveTarget {
public:
    static constexpr const char* GROUP = "sauvegarde";
    virtual ~AutosaveTarget() = default;
    // `reason` names the occasion ("mission_lancee", "decouverte" ...) and changes nothing in
    // the save; false when nothing was written.
    virtual bool autosave(std::string_view reason) = 0;
};

// The main scene, as the options page's quality row sees it: a preset applied at once to the
// environment, the sun, the view and group "graphics_quality".
class GraphicsQualityTarget {
public:
    virtual ~GraphicsQualityTarget() = default;
    virtual void apply_graphics_quality(const std::string& preset) = 0;
};

}  // namespace game
