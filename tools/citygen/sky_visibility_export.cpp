// The sky-visibility map: building heights rasterised on the zone's grid, then, for each ground
// cell, the horizon the buildings raise in sixteen directions.

#include "tools/citygen/sky_visibility_export.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/io/json_file.h"
#include "tools/citygen/geometry.h"
#include "tools/citygen/map_format.h"
#include "tools/citygen/parallel.h"

namespace citygen {
namespace {

// Directions are evenly spaced, 22.5 degrees apart, and weigh the same in the average.
constexpr int DIRECTIONS = 16;
constexpr int REACH_CELLS = 12;  // about 100 m: farther buildings hide little of the sky

}  // namespace

engine::io::Image sky_visibility_image(const CityModel& city, int threads) {
    const int tiles_x = city.zone.max_x - city.zone.min_x + 1;
    const int tiles_y = city.zone.max_y - city.zone.min_y + 1;
    engine::io::Image image;
    // A zone without tiles gives an empty image, which write_sky_visibility takes as nothing to
    // write.
    if (tiles_x <= 0 || tiles_y <= 0) return image;
    const int w = tiles_x * SKY_CELLS_PER_TILE;
    const int h = tiles_y * SKY_CELLS_PER_TILE;
    const double cell = TILE_SIZE_M / SKY_CELLS_PER_TILE;
    // Map position of the grid's corner: cell (0, 0) starts here, i grows with x and j with z.
    const double ox = city.zone.min_x * TILE_SIZE_M;
    const double oz = city.zone.min_y * TILE_SIZE_M;
    const auto centre = [&](int i, int j) { return Vec2{ox + (i + 0.5) * cell, oz + (j + 0.5) * cell}; };

    // Height of the tallest building over each cell, 0 on open ground.
    std::vector<float> height(static_cast<size_t>(w) * static_cast<size_t>(h), 0.0F);
    for (const Building& b : city.buildings) {
        // Only footprints that start at the ground count, so a part raised on a positive
        // min_height casts no horizon.
        if (b.rings.empty() || b.info.min_height > 0.0F) continue;
        const Rect r = bounds_of(b.rings.front());
        // The footprint's box is clamped to the grid; for a building wholly outside it the first
        // index passes the last and the loops below do nothing.
        const int i0 = std::max(0, static_cast<int>(std::floor((r.min_x - ox) / cell)));
        const int i1 = std::min(w - 1, static_cast<int>(std::floor((r.max_x - ox) / cell)));
        const int j0 = std::max(0, static_cast<int>(std::floor((r.min_z - oz) / cell)));
        const int j1 = std::min(h - 1, static_cast<int>(std::floor((r.max_z - oz) / cell)));
        // Half the roof's height stands for its slope: walls of 10 m under a 4 m roof count as 12
        // m.
        const float top = b.info.height + 0.5F * b.info.roof_height;
        for (int j = j0; j <= j1; ++j) {
            for (int i = i0; i <= i1; ++i) {
                const Vec2 p = centre(i, j);
                if (!point_in_ring(b.rings.front(), p)) continue;
                bool courtyard = false;
                // Rings after the first are holes, and a cell whose centre falls in one stays open
                // ground.
                for (size_t k = 1; k < b.rings.size() && !courtyard; ++k) courtyard = point_in_ring(b.rings[k], p);
                if (courtyard) continue;
                float& cell_height = height[static_cast<size_t>(j) * static_cast<size_t>(w) + static_cast<size_t>(i)];
                // Where footprints share a cell the tallest wins, whatever the order of the
                // buildings.
                cell_height = std::max(cell_height, top);
            }
        }
    }

    std::array<Vec2, DIRECTIONS> steps{};
    for (int d = 0; d < DIRECTIONS; ++d) {
        const double a = 2.0 * M_PI * d / DIRECTIONS;
        steps[static_cast<size_t>(d)] = {std::cos(a), std::sin(a)};
    }
    image.width = w;
    image.height = h;
    image.channels = 1;
    // Starting from 255 matters: roof cells are skipped below and keep this value.
    image.bytes.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 255);
    // Each row writes only its own bytes and the heights are no longer changed, so rows can run in
    // parallel without locking.
    parallel_for(static_cast<size_t>(h), threads, [&](size_t row) {
        const int j = static_cast<int>(row);
        for (int i = 0; i < w; ++i) {
            // Roofs see the whole sky; the ground sees what the horizon of each direction leaves.
            if (height[static_cast<size_t>(j) * static_cast<size_t>(w) + static_cast<size_t>(i)] > 0.0F) continue;
            double open = 0.0;
            for (const Vec2& s : steps) {
                double tan_max = 0.0;
                for (int k = 1; k <= REACH_CELLS; ++k) {
                    // The ray is rounded to whole cells: at 22.5 degrees, step 1 lands on (1, 0)
                    // and step 3 on (3, 1).
                    const int x = i + static_cast<int>(std::lround(s.x * k));
                    const int z = j + static_cast<int>(std::lround(s.z * k));
                    // Past the grid's edge no heights are known, so the rest of the ray counts as
                    // open.
                    if (x < 0 || z < 0 || x >= w || z >= h) break;
                    const float top = height[static_cast<size_t>(z) * static_cast<size_t>(w) + static_cast<size_t>(x)];
                    // The horizon is kept as a tangent, height over distance; a low building close
                    // by can outweigh a tall one farther off.
                    if (top > 0.0F) tan_max = std::max(tan_max, top / (k * cell));
                }
                // The share of a cosine-weighted sky above a horizon raised by that angle.
                open += 1.0 / (1.0 + tan_max * tan_max);
            }
            // With 8 directions open and 8 under a 45 degree horizon (tangent 1, share 0.5), open
            // is 12 and the byte is 255 * 12 / 16, rounded to 191.
            image.bytes[row * static_cast<size_t>(w) + static_cast<size_t>(i)] =
                static_cast<std::uint8_t>(std::lround(255.0 * open / DIRECTIONS));
        }
    });
    return image;
}

bool write_sky_visibility(const CityModel& city, const std::filesystem::path& dir, int threads) {
    const engine::io::Image image = sky_visibility_image(city, threads);
    if (!image.is_valid()) return true;
    engine::io::Json doc;
    doc["tiles"] = {{"min_x", city.zone.min_x}, {"min_y", city.zone.min_y}, {"max_x", city.zone.max_x}, {"max_y", city.zone.max_y}};
    // Must name the same file as the PNG path written below, which is this one under dir.
    doc["image"] = "assets/textures/occlusion/visibilite_ciel.png";
    doc["cellules_par_tuile"] = SKY_CELLS_PER_TILE;
    // The image goes first, and the JSON that refers to it is written only if that succeeded.
    return engine::io::write_png(dir / "assets" / "textures" / "occlusion" / "visibilite_ciel.png", image, "CityGen") &&
           engine::io::write_json(dir / "occlusion" / "visibilite_ciel.json", doc, "CityGen");
}

}  // namespace citygen
