/*
 * Files named places by the 50 m cell their projected position falls in, then answers a lookup by
 * comparing the entries of the neighbouring cells. The pointer a lookup returns points into the
 * grid's own vectors, so the next build invalidates it.
 */
#include "src/decor/public_sign_label_grid.h"

#include <cmath>

#include "src/systems/world_json.h"

namespace game {

using engine::io::Json;

// Without the unsigned cast a negative cz would sign-extend over the cx half; cell (0, -1) gives
// 0x00000000FFFFFFFF.
int64_t PlaceLabelGrid::key(int cx, int cz) { return (static_cast<int64_t>(cx) << 32) ^ static_cast<uint32_t>(cz); }

void PlaceLabelGrid::build(const Json& places) {
    cells_.clear();
    if (!places.is_array()) return;
    for (const Json& p : places) {
        if (!p.is_object() || p.value("type", std::string()) == SKIPPED_TYPE) continue;
        const std::optional<glm::dvec2> xz = world_point(Json::array({p.value("lon", Json()), p.value("lat", Json())}));
        if (!xz || !std::isfinite(xz->x) || !std::isfinite(xz->y)) continue;
        // Floor, not truncation: x = -10 belongs to cell -1, while a plain cast would merge it
        // into cell 0.
        const int cx = static_cast<int>(std::floor(xz->x / CELL));
        const int cz = static_cast<int>(std::floor(xz->y / CELL));
        cells_[key(cx, cz)].push_back({*xz, p.value("nom", std::string()), p.value("id", std::string())});
    }
}

const PlaceLabelEntry* PlaceLabelGrid::nearest(glm::vec3 position) const {
    const glm::dvec2 at(static_cast<double>(position.x), static_cast<double>(position.z));
    if (!std::isfinite(at.x) || !std::isfinite(at.y)) return nullptr;
    const int cx = static_cast<int>(std::floor(at.x / CELL));
    const int cz = static_cast<int>(std::floor(at.y / CELL));
    const PlaceLabelEntry* best = nullptr;
    // One ring of cells is enough because RADIUS (12 m) is smaller than CELL (50 m).
    double best_d = RADIUS;
    for (int dz = -1; dz <= 1; ++dz) {
        for (int dx = -1; dx <= 1; ++dx) {
            const auto it = cells_.find(key(cx + dx, cz + dz));
            if (it == cells_.end()) continue;
            for (const PlaceLabelEntry& e : it->second) {
                const double d = std::hypot(e.xz.x - at.x, e.xz.y - at.y);
                if (d < best_d) {
                    best_d = d;
                    best = &e;
                }
            }
        }
    }
    return best;
}

}  // namespace game
