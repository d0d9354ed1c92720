#pragma once
// The contracts through which other areas take part in a save. Each is offered by the node
// of a group ("rides", "missions", "logement", "key_help", "cab"); the save asks for the
// contract it needs and skips a node that does not offer it.

#include <optional>

#include <glm/vec3.hpp>

#include "engine/io/json_file.h"

namespace game {

// A section of the save file given and taken back by its owner.
class SaveSection {
public:
    virtual ~SaveSection() = default;
    // The owner's state as a dictionary that JSON can hold.
    [[nodiscard]] virtual engine::io::Json to_save() const = 0;
    // Takes a dictionary of to_save() back; {} means a fresh state.
    virtual void from_save(const engine::io::Json& d) = 0;
};

// The home's section, which may also move the player's saved position to the home's door.
class HomeSaveSection : public SaveSection {
public:
    // World point (m) to save the player at while inside the home; nullopt otherwise.
    [[nodiscard]] virtual std::optional<glm::dvec3> save_position() const = 0;
};

// A node that ends what it runs when the player jumps across the world (a load, a teleport).
class WorldJumpListener {
public:
    virtual ~WorldJumpListener() = default;
    virtual void on_world_jump() = 0;
};

}  // namespace game
