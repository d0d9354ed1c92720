#pragma once
// SurfaceHeight: the height a person or a car stands at, at a world point. Until the walkable
// surface index is built per tile, it is the terrain's own height there.

namespace game {

class SurfaceHeight {
public:
    // m, at world x/z.
    [[nodiscard]] static double at(double x, double z);
};

}  // namespace game
