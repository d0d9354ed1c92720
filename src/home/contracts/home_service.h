#pragma once
// HomeService: what the missions ask of the home (the first node of group "logement"): its
// counts for the keys mission data names ("possede", "chez_moi", "pose", "colis", "loyer_du" ...),
// its places ("porte", "magasin", "retrait"), the shop's name, and whether the player is inside.

#include <optional>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

namespace game {

class HomeService {
public:
    static constexpr const char* GROUP = "logement";

    virtual ~HomeService() = default;

    // 0 for a key the home does not know.
    [[nodiscard]] virtual double count(std::string_view key, std::string_view item_id) const = 0;
    // The world point of a place of the home, nullopt when it has none.
    [[nodiscard]] virtual std::optional<glm::dvec3> place(std::string_view which) const = 0;
    [[nodiscard]] virtual std::string shop_name() const = 0;
    [[nodiscard]] virtual bool inside() const = 0;
    // Whether the player has a home at all (its door then stands at `place("porte")`).
    [[nodiscard]] virtual bool has_home() const { return false; }
};

}  // namespace game
