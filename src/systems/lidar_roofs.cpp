/*
 * Turns a document of roofs keyed by "lon,lat" into a list of roofs and a grid that finds them by
 * reference point. Lookups go through one table held under a fixed key, built from the data file
 * at the first call or published from a document already parsed. Damaged entries are dropped whole
 * and counted in a single warning. The mesh function stands apart from the table and works on
 * whatever triangles it is given.
 */
#include "src/systems/lidar_roofs.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "src/systems/packed_cell_grid.h"
#include "src/systems/world_json.h"
#include "src/systems/world_table.h"

namespace game {

using engine::io::Json;

namespace {

constexpr std::string_view OWNER = "LidarRoofs";

// The grid holds indices into `roofs`, so the roofs must not be reordered or removed once they are
// in it.
struct Table {
    std::vector<LidarRoof> roofs;
    PackedCellGrid grid{LidarRoofs::CELL};
};

WorldTable<Table>& tables() {
    static WorldTable<Table> instance;
    return instance;
}

// "lon,lat" in decimal degrees.
std::optional<glm::dvec2> key_point(const std::string& key) {
    const std::size_t comma = key.find(',');
    if (comma == std::string::npos) return std::nullopt;
    double lon = 0.0, lat = 0.0;
    const char* end = key.data() + key.size();
    const auto a = std::from_chars(key.data(), key.data() + comma, lon);
    const auto b = std::from_chars(key.data() + comma + 1, end, lat);
    // Each number must fill its side of the comma exactly. "2.35,48.85" passes; "2.35, 48.85"
    // fails because from_chars does not skip spaces, and "2.35,48.85,0" because the second number
    // stops before the end.
    if (a.ec != std::errc() || a.ptr != key.data() + comma || b.ec != std::errc() || b.ptr != end) return std::nullopt;
    return world_point_in_reach(lon, lat);
}

Table build(const Json& data, std::string_view source) {
    Table t;
    std::size_t skipped = 0;
    const auto roofs = data.is_object() ? data.find("roofs") : data.end();
    if (data.is_object() && roofs != data.end() && roofs->is_object()) {
        for (auto it = roofs->begin(); it != roofs->end(); ++it) {
            const std::optional<glm::dvec2> at = key_point(it.key());
            const Json& v = it.value();
            if (!at || !v.is_object()) {
                ++skipped;
                continue;
            }
            LidarRoof roof;
            roof.reference = *at;
            const auto g = v.find("g");
            // A missing or unusable height leaves the gutter at 0 and does not drop the roof.
            if (g != v.end() && g->is_number() && std::isfinite(g->get<double>())) roof.gutter = g->get<float>();
            const auto tris = v.find("t");
            bool ok = true;
            if (tris != v.end()) {
                // Nine numbers make a triangle: lon, lat and height for three vertices. 18 numbers
                // give 6 vertices, 20 refuse the roof, and an absent "t" keeps the roof without
                // triangles.
                ok = tris->is_array() && tris->size() % 9 == 0;
                for (std::size_t i = 0; ok && i < tris->size(); i += 3) {
                    const Json& lon = (*tris)[i];
                    const Json& lat = (*tris)[i + 1];
                    const Json& h = (*tris)[i + 2];
                    const std::optional<glm::dvec2> p = lon.is_number() && lat.is_number()
                                                            ? world_point_in_reach(lon.get<double>(), lat.get<double>())
                                                            : std::nullopt;
                    // One bad vertex ends the loop and drops the whole roof, so no roof is kept
                    // with part of its triangles.
                    ok = p && h.is_number() && std::isfinite(h.get<double>());
                    if (ok) roof.tris.emplace_back(p->x, h.get<double>(), p->y);
                }
            }
            if (!ok) {
                ++skipped;
                continue;
            }
            // The index is the place the roof takes on the next line, so this must come before the
            // push. Skipped entries leave no gap in the numbering.
            t.grid.add_point(at->x, at->y, static_cast<uint32_t>(t.roofs.size()));
            t.roofs.push_back(std::move(roof));
        }
    }
    if (skipped > 0) engine::log::warning(OWNER, engine::format("%s illisible (%zu toits ignorés)", std::string(source).c_str(), skipped));
    t.grid.finish();
    return t;
}

// Built once for the run: the key is fixed rather than the reference tile.
const Table& loaded() {
    return tables().get(glm::dvec2(0.0), [] {
        const std::optional<Json> doc = read_world_document(LidarRoofs::FILE, OWNER, "");
        // Without a document the build gets an empty object and gives a table with no roofs.
        return build(doc ? *doc : Json::object(), shown_data_path(LidarRoofs::FILE));
    });
}

}  // namespace

const LidarRoof* LidarRoofs::lookup(glm::dvec2 world_xz) {
    const Table& t = loaded();
    const int cx = t.grid.coord(world_xz.x), cz = t.grid.coord(world_xz.y);
    const LidarRoof* best = nullptr;
    // Distances are compared squared: a reference 20 m away gives 400, under 625, while one at
    // exactly 25 m gives 625 and is refused.
    double best_d2 = MATCH_DIST * MATCH_DIST;
    // One cell on each side is enough because MATCH_DIST (25) does not exceed CELL (50); a longer
    // reach would need a wider search.
    for (int x = cx - 1; x <= cx + 1; ++x) {
        for (int z = cz - 1; z <= cz + 1; ++z) {
            for (const uint32_t i : t.grid.cell(x, z)) {
                const glm::dvec2 d = t.roofs[i].reference - world_xz;
                const double d2 = glm::dot(d, d);
                if (d2 < best_d2) {
                    best_d2 = d2;
                    best = &t.roofs[i];
                }
            }
        }
    }
    return best;
}

std::size_t LidarRoofs::count() { return loaded().roofs.size(); }

void LidarRoofs::add_roof_mesh(MeshArrays& out, std::span<const glm::dvec3> tris, glm::vec4 color) {
    // One or two vertices left over at the end are ignored.
    for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
        glm::dvec3 a = tris[i], b = tris[i + 1], c = tris[i + 2];
        // Clockwise fronts: the face's normal is (c − a) × (b − a).
        glm::dvec3 n = glm::cross(c - a, b - a);
        // Swapping two vertices reverses the cross product, hence the negated normal. With a =
        // (0,0,0), b = (0,0,1), c = (1,0,0) the normal is (0,-1,0), so b and c change places and
        // it becomes (0,1,0). A vertical face keeps its order.
        if (n.y < 0.0) {
            std::swap(b, c);
            n = -n;
        }
        const double len = glm::length(n);
        // A triangle without area has no direction; it gets the up vector instead of a division by
        // zero.
        const glm::vec3 normal = len > 0.0 ? glm::vec3(n / len) : glm::vec3(0.0F, 1.0F, 0.0F);
        for (const glm::dvec3& v : {a, b, c}) {
            out.vertices.emplace_back(v);
            out.normals.push_back(normal);
            out.uvs.emplace_back(static_cast<float>(v.x), static_cast<float>(v.z));
            out.colors.push_back(color);
        }
    }
}

// Published under the same key as loaded() asks for, which is how lookups come to see it.
void LidarRoofs::load_data(const Json& data) { (void)tables().publish(glm::dvec2(0.0), build(data, LOADED_DATA)); }

void LidarRoofs::clear() { tables().clear(); }

}  // namespace game
