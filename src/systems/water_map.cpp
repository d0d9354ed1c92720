/*
 * Answers where water stands from two views of the same bodies: a raster mask for points and
 * lon/lat outlines for tiles. load reads both files and hands them to load_from, which fills the
 * bodies, then the mask, then empties the tile cache. A point query turns world x/z into degrees,
 * then a mask pixel, then a body number; tile_water clips the outlines to the tile square and
 * caches the pieces. Both give out raw pointers into bodies_, so loading again invalidates bodies
 * and pieces taken earlier.
 */
#include "src/systems/water_map.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <functional>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/image.h"
#include "src/socle/startup_profile.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/terrain_mesher.h"
#include "src/systems/world_json.h"

namespace game {
namespace {

using engine::geom::Rect2;
using engine::geom::Ring;
using engine::io::Json;
constexpr double METRES_PER_DEGREE = 111320.0;

// A ring of [lon, lat] pairs, in degrees; empty when a point is not valid.
Ring gps_ring(const Json& value) {
    Ring ring;
    if (!value.is_array()) return ring;
    for (const Json& p : value) {
        const std::optional<glm::dvec2> g = gps_point(p);
        // One bad point empties the whole ring rather than bending its outline; compute_tile skips
        // rings of fewer than three points.
        if (!g) return {};
        ring.push_back(*g);
    }
    return ring;
}

WaterBody read_body(const Json& b) {
    WaterBody body;
    if (!b.is_object()) return body;
    body.id = b.value("id", Json("")).is_string() ? b["id"].get<std::string>() : "";
    if (b.contains("name") && b["name"].is_string()) body.name = b["name"].get<std::string>();
    if (b.contains("kind") && b["kind"].is_string()) body.kind = b["kind"].get<std::string>();
    body.level = number_or(b, "level", WaterMap::LOIRE_LEVEL);
    body.depth = number_or(b, "depth", 0.0);
    body.dry = b.contains("dry") && b["dry"].is_boolean() && b["dry"].get<bool>();
    if (const auto polys = b.find("polygons"); polys != b.end() && polys->is_array()) {
        for (const Json& p : *polys) {
            if (!p.is_object()) continue;
            WaterPolygon poly;
            poly.outer = gps_ring(p.value("outer", Json()));
            if (const auto holes = p.find("holes"); holes != p.end() && holes->is_array()) {
                for (const Json& h : *holes) poly.holes.push_back(gps_ring(h));
            }
            // Holes only take water away, so the outer rings alone bound the body.
            for (const glm::dvec2 q : poly.outer) body.rect.expand(q);
            body.polygons.push_back(std::move(poly));
        }
    }
    if (body.rect.is_empty()) body.rect = {glm::dvec2(0.0), glm::dvec2(0.0)};
    return body;
}

}  // namespace

// The factors keep tiles with x and z swapped, such as (256, 0) and (0, 256), from hashing alike.
size_t WaterMap::TileKeyHash::operator()(const TileKey& k) const {
    const std::hash<double> h;
    return h(k.x) ^ (h(k.z) * 31) ^ (h(k.size) * 131);
}

void WaterMap::load(const std::filesystem::path& water_file, const std::filesystem::path& mask_file) {
    const int64_t start = StartupProfile::begin();
    std::error_code ec;
    if (!std::filesystem::exists(water_file, ec)) {
        engine::log::warning_line(engine::format("WaterZones: %s absent (tools/hydro/extract_water.py)", water_file.c_str()));
        return;
    }
    const std::optional<Json> doc = engine::io::read_json(water_file, "WaterZones");
    // Without a mask these stay 0 and load_from keeps none: point queries then find no water,
    // while tiles still get their pieces.
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    if (std::filesystem::exists(mask_file, ec)) {
        if (std::optional<engine::io::Image> mask = engine::io::read_png(mask_file, "WaterZones", 2)) {
            width = mask->width;
            height = mask->height;
            pixels = std::move(mask->bytes);
        }
    }
    load_from(doc ? *doc : engine::io::empty_object(), width, height, std::move(pixels));
    StartupProfile::end("WaterZones", start);
}

void WaterMap::load_from(const Json& doc, int width, int height, std::vector<uint8_t> mask) {
    bodies_.clear();
    const Json& d = doc.is_object() ? doc : engine::io::empty_object();
    if (const auto bbox = d.find("bbox"); bbox != d.end() && bbox->is_array() && bbox->size() == 4) {
        for (int i = 0; i < 4; ++i) bbox_[i] = (*bbox)[i].is_number() ? (*bbox)[i].get<double>() : 0.0;
    }
    if (const auto bodies = d.find("bodies"); bodies != d.end() && bodies->is_array()) {
        bodies_.reserve(bodies->size());
        // A malformed entry still adds a body, because mask numbers count entries in file order
        // and skipping one would shift those after it.
        for (const Json& b : *bodies) bodies_.push_back(read_body(b));
    }
    mask_width_ = 0;
    mask_height_ = 0;
    mask_.clear();
    const double step = number_or(d, "mask_step_m", 5.0);
    // A pixel is step metres each way at the middle latitude, where a degree of longitude is
    // shorter by its cosine. With 5 m at 60°, lat_step_ is about 0.0000449° and lon_step_ twice
    // that.
    const double mean_lat = (bbox_[1] + bbox_[3]) * 0.5 * M_PI / 180.0;
    // A mask of the wrong size is refused whole, so body_at_gps can index without checking the
    // length; the cosine test avoids dividing by almost zero near the poles.
    if (width > 0 && height > 0 && mask.size() == static_cast<size_t>(width) * height * 2 && step > 0.0 &&
        std::cos(mean_lat) > 1e-6) {
        mask_width_ = width;
        mask_height_ = height;
        mask_ = std::move(mask);
        lat_step_ = step / METRES_PER_DEGREE;
        lon_step_ = step / (METRES_PER_DEGREE * std::cos(mean_lat));
    }
    initialized_ = true;
    // Cached pieces point into the old bodies, so they must go with them.
    std::lock_guard lock(cache_lock_);
    cache_.clear();
}

const WaterBody* WaterMap::body_at_gps(double lon, double lat) const {
    if (mask_.empty()) return nullptr;
    const double fc = (lon - bbox_[0]) / lon_step_;
    // Rows count southward from the north edge, hence the reversed subtraction.
    const double fr = (bbox_[3] - lat) / lat_step_;
    // NaN would pass the range test below, as its comparisons are all false, and then be cast to
    // an index.
    if (!std::isfinite(fc) || !std::isfinite(fr)) return nullptr;
    // Cut toward zero: a point less than a pixel west of the edge still reads column 0.
    const double col = std::trunc(fc);
    const double row = std::trunc(fr);
    if (col < 0 || row < 0 || col >= mask_width_ || row >= mask_height_) return nullptr;
    const size_t at = (static_cast<size_t>(row) * mask_width_ + static_cast<size_t>(col)) * 2;
    // Low byte first, and 0 means no water: bytes 44 and 1 give 300, which is bodies_[299].
    const size_t number = mask_[at] + 256U * mask_[at + 1];
    if (number == 0 || number > bodies_.size()) return nullptr;
    return &bodies_[number - 1];
}

const WaterBody* WaterMap::body_at(glm::dvec3 position) const {
    const glm::dvec2 gps = TerrainManager::world_to_gps({position.x, position.z});
    return body_at_gps(gps.x, gps.y);
}

bool WaterMap::is_position_over_water(double x, double z) const { return body_at({x, 0.0, z}) != nullptr; }

bool WaterMap::is_over_water(glm::dvec3 position) const { return body_at(position) != nullptr; }

// There is no lower limit, so a point under the bed counts too. With level 3.0 and margin 0.5, y
// must be below 3.5.
bool WaterMap::is_in_water(glm::dvec3 position, double margin) const {
    const WaterBody* body = body_at(position);
    return body && body->depth >= SWIM_DEPTH && position.y < body->level + margin;
}

int WaterMap::body_index(std::string_view id) const {
    for (size_t i = 0; i < bodies_.size(); ++i) {
        if (bodies_[i].id == id) return static_cast<int>(i);
    }
    return -1;
}

void WaterMap::set_body_surface(int index, double level, bool dry) {
    if (index < 0 || index >= static_cast<int>(bodies_.size())) return;
    WaterBody& body = bodies_[static_cast<size_t>(index)];
    // Two separate stores: a reader between them sees the new level with the old dry flag.
    body.level = level;
    body.dry = dry;
}

double WaterMap::water_level_at(glm::dvec3 position) const {
    const WaterBody* body = body_at(position);
    return body ? body->level : LOIRE_LEVEL;
}

std::vector<const WaterBody*> WaterMap::bodies_in(const Rect2& world_rect) const {
    std::vector<const WaterBody*> out;
    if (world_rect.is_empty()) return out;
    Rect2 gps;
    // expand sorts the corners, so it does not matter which way latitude runs against z.
    gps.expand(TerrainManager::world_to_gps(world_rect.min));
    gps.expand(TerrainManager::world_to_gps(world_rect.max));
    for (const WaterBody& b : bodies_) {
        if (b.rect.intersects(gps)) out.push_back(&b);
    }
    return out;
}

Ring WaterMap::ring_to_local(std::span<const glm::dvec2> ring, glm::dvec2 origin) {
    Ring out;
    out.reserve(ring.size());
    for (const glm::dvec2 p : ring) out.push_back(TerrainManager::gps_to_world(p.x, p.y) - origin);
    // Exact comparison is enough, since equal degrees convert to equal positions.
    if (out.size() > 1 && out.front() == out.back()) out.pop_back();
    return out;
}

std::shared_ptr<const WaterPieces> WaterMap::tile_water(glm::dvec2 origin, double size) const {
    const TileKey key{origin.x, origin.y, size};
    {
        std::lock_guard lock(cache_lock_);
        if (const auto it = cache_.find(key); it != cache_.end()) return it->second;
    }
    // Cut outside the lock so other tiles are not held up. Two threads may cut the same tile at
    // once; the later store replaces the earlier, whose caller keeps its list through the shared
    // pointer.
    auto pieces = std::make_shared<const WaterPieces>(compute_tile(origin, size));
    std::lock_guard lock(cache_lock_);
    cache_[key] = pieces;
    return pieces;
}

WaterPieces WaterMap::compute_tile(glm::dvec2 origin, double size) const {
    WaterPieces out;
    const Ring square = {{0.0, 0.0}, {size, 0.0}, {size, size}, {0.0, size}};
    const Rect2 square_rect{glm::dvec2(0.0), glm::dvec2(size)};
    for (const WaterBody* body : bodies_in({origin, origin + glm::dvec2(size)})) {
        if (body->id == LANDMARK_BODIES) continue;
        for (const WaterPolygon& poly : body->polygons) {
            Ring outer = ring_to_local(poly.outer, origin);
            if (outer.size() < 3 || !engine::geom::bounds_of(outer).intersects(square_rect)) continue;
            std::vector<Ring> pieces;
            for (Ring& r : engine::geom::intersection(square, outer)) {
                if (engine::geom::signed_area(r) >= 0.0) pieces.push_back(std::move(r));
            }
            if (pieces.empty()) continue;
            auto rings = std::make_shared<RingList>();
            // Moved only after the clipping above has read it. The rings stay uncut, so they
            // follow the true shore and not the tile's edges.
            rings->push_back(std::move(outer));
            for (const Ring& h : poly.holes) {
                Ring hole = ring_to_local(h, origin);
                if (hole.size() < 3 || !engine::geom::bounds_of(hole).intersects(square_rect)) continue;
                // Each hole cuts what the previous ones left, so one piece may become several or
                // vanish.
                pieces = TerrainMesher::subtract(pieces, hole);
                rings->push_back(std::move(hole));
            }
            std::shared_ptr<const RingList> shared = std::move(rings);
            for (Ring& p : pieces) {
                if (p.size() < 3) continue;
                WaterPiece piece;
                // Taken before the polygon is moved away; the margin keeps points on the edge from
                // failing the quick bounds test in piece_at.
                piece.rect = engine::geom::bounds_of(p).grown(0.01);
                piece.polygon = std::move(p);
                piece.level = body->level;
                piece.depth = body->depth;
                piece.body = body;
                piece.rings = shared;
                out.push_back(std::move(piece));
            }
        }
    }
    return out;
}

const WaterPiece* WaterMap::piece_at(const WaterPieces& pieces, glm::dvec2 point) {
    for (const WaterPiece& p : pieces) {
        // An empty rectangle rejects nothing; the polygon test then decides alone.
        if (!p.rect.is_empty() && !p.rect.contains(point)) continue;
        if (engine::geom::point_in_polygon(p.polygon, point)) return &p;
    }
    return nullptr;
}

}  // namespace game
