#pragma once
// GroundGrip: the ground grip table of the handling data: dry grip per surface, how much of
// the rain loss each surface suffers, and the grip of a fully wet street.

#include <map>
#include <string>
#include <string_view>

namespace game {

struct GroundGrip {
    std::map<std::string, double, std::less<>> dry_by_surface;  // "revetements"; missing: 1
    std::map<std::string, double, std::less<>> wet_by_surface;  // "mouille"; missing: 1
    double rain = 1.0;                                          // "pluie"; 1: no loss

    [[nodiscard]] double dry(std::string_view surface) const {
        const auto it = dry_by_surface.find(surface);
        return it == dry_by_surface.end() ? 1.0 : it->second;
    }
    [[nodiscard]] double wet_share(std::string_view surface) const {
        const auto it = wet_by_surface.find(surface);
        return it == wet_by_surface.end() ? 1.0 : it->second;
    }
};

}  // namespace game
