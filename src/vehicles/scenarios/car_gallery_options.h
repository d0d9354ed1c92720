#pragma once
// CarGalleryOptions: what the car gallery shoots, from the command line ("--galerie-lieu=",
// "--galerie-nom=", "--galerie=", "--galerie-vues=", "--galerie-ambiances="; the first argument
// with a prefix wins). The name prefix goes into capture file names: one holding a path
// separator or ".." is refused and the default kept.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace game {

struct CarGalleryOptions {
    static constexpr const char* DEFAULT_NAME = "voitures";

    std::optional<glm::vec2> place;      // world x, z near which the parking place is sought
    std::string name = DEFAULT_NAME;     // prefix of the capture names
    std::vector<std::string> models;     // empty: every model
    std::vector<std::string> views;      // empty: every day view, then "lod"
    std::vector<std::string> moods{"jour"};
    std::vector<std::string> warnings;   // French lines on refused values

    [[nodiscard]] static CarGalleryOptions parse(const std::vector<std::string>& args);
    // Whether the prefix keeps every capture inside the captures folder.
    [[nodiscard]] static bool safe_name(std::string_view name);
    [[nodiscard]] bool wants_model(std::string_view model) const;
};

}  // namespace game
