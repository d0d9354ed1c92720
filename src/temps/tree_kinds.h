#pragma once
// The tree species of the city, by the codes the map tiles give them (0 to 7) and the game's own
// codes of its two imported species (9 and 10). Magnolia and conifer keep their leaves.

namespace game::tree_species {

inline constexpr int COMMON = -1;  // a tree of no known species
inline constexpr int PLANE = 0;    // "platane"
inline constexpr int LIME = 1;     // "tilleul"
inline constexpr int MAGNOLIA = 2;  // "magnolia"
inline constexpr int MAPLE = 3;    // "erable"
inline constexpr int OAK = 4;      // "chene"
inline constexpr int HORSE_CHESTNUT = 5;  // "marronnier"
inline constexpr int CONIFER = 6;  // "conifere"
inline constexpr int BROADLEAF = 7;  // "feuillu"
inline constexpr int LIQUIDAMBAR = 9;  // "liquidambar"
inline constexpr int GINKGO = 10;  // "ginkgo"

[[nodiscard]] constexpr bool evergreen(int species) { return species == MAGNOLIA || species == CONIFER; }

}  // namespace game::tree_species
