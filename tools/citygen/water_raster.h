#pragma once
// The water raster: which water body covers each cell of a longitude/latitude grid (the
// game's water mask), and how far each cell lies from water or from land. The terrain, the
// layout filters and the shore raster all read it.

#include <cstdint>
#include <vector>

#include "tools/citygen/geometry.h"
#include "tools/citygen/nantes_map.h"

namespace citygen {

struct RasterBox {
    double west = 0.0, south = 0.0, east = 0.0, north = 0.0;  // degrees
    double step_m = 5.0;                                       // metres per cell
};

class WaterRaster {
public:
    WaterRaster(const std::vector<WaterBodyDef>& bodies, const RasterBox& box);

    // Body number (1-based, in the order of the list) at a point; 0 for none.
    [[nodiscard]] int body_at(LonLat p) const;
    // Metres from the point to the nearest water cell of the tidal bodies (level 3 m), 0 inside.
    [[nodiscard]] double tidal_distance(LonLat p) const;
    // Metres to the nearest cell of any other water that shapes banks (not landmark basins).
    [[nodiscard]] double other_distance(LonLat p) const;
    // Metres from a water cell to the nearest land cell; 0 on land.
    [[nodiscard]] double land_distance(LonLat p) const;
    // Whether any body (landmarks excepted) covers the point.
    [[nodiscard]] bool is_water(LonLat p) const;

    [[nodiscard]] int width() const { return w_; }
    [[nodiscard]] int height() const { return h_; }
    [[nodiscard]] double lon_step() const { return dlon_; }
    [[nodiscard]] double lat_step() const { return dlat_; }
    [[nodiscard]] const RasterBox& box() const { return area_; }
    // Body numbers, row 0 along the north edge.
    [[nodiscard]] const std::vector<std::uint16_t>& cells() const { return body_; }

private:
    void fill_polygon(const std::vector<LonLat>& ring, std::uint16_t number);
    [[nodiscard]] double sample(const std::vector<float>& field, LonLat p) const;

    RasterBox area_;
    int w_ = 0;
    int h_ = 0;
    double dlon_ = 0.0;
    double dlat_ = 0.0;
    std::vector<std::uint16_t> body_;
    std::vector<bool> landmark_body_;   // by body number
    std::vector<bool> tidal_body_;      // by body number
    std::vector<float> tidal_dist_;     // m
    std::vector<float> other_dist_;     // m
    std::vector<float> land_dist_;      // m
};

}  // namespace citygen
