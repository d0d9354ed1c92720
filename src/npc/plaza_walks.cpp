/*
 * Lays closed walking loops in the squares near a centre and hands them to the sidewalk network as
 * the lines of a single owner. update_around decides whether a refresh is due, queues the squares
 * that need loops, builds some of them with loops_for and registers the whole table again. A queue
 * not emptied by one call is continued by the next ones, even when no refresh is due. The squares,
 * the queue, the table and the marks of the last refresh live in one static State without a lock.
 */
#include "src/npc/plaza_walks.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <utility>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/rng.h"
#include "engine/io/json_file.h"
#include "engine/os/clock.h"
#include "engine/os/folders.h"
#include "engine/physics/physics_world.h"
#include "src/npc/npc_ground.h"
#include "src/npc/npc_keep_clear.h"
#include "src/npc/sidewalk_network.h"
#include "src/systems/ribbon_mesher.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/water_map.h"
#include "src/systems/world_json.h"

namespace game {
namespace {

using Loops = std::vector<std::vector<glm::vec3>>;

struct State {
    std::vector<PlazaSquare> squares;
    std::optional<glm::dvec2> squares_ref;      // the world reference they were read for
    std::optional<glm::dvec2> last_center;      // none: infinitely far
    // No real count equals -1, so the first comparison sees a change.
    int last_owners = -1;
    std::optional<uint64_t> last_clear;         // NpcKeepClear's generation the loops were laid against
    // Far enough in the past that REFRESH_MS has elapsed at the first check.
    int64_t last_ms = -100000;
    std::vector<std::pair<int, Loops>> table;   // square index to its loops, in order of entry
    std::vector<int> queue;
    double last_update_ms = 0.0;
};

State& state() {
    static State s;
    return s;
}

uint32_t seed_of(const engine::io::Json& osm) {
    // A text identifier is hashed as it is, any other JSON value through its printed form. The two
    // halves of the 64-bit hash are then folded together, so that the high bits count in the
    // 32-bit seed too.
    const uint64_t h = engine::stable_hash(osm.is_string() ? osm.get<std::string>() : osm.dump());
    return static_cast<uint32_t>(h ^ (h >> 32));
}

// A point list [[lon, lat], …] in world metres; empty when any point is not a number pair,
// `far` set when one lies beyond the play zone's reach (the list is empty then too).
std::vector<glm::dvec2> world_points(const engine::io::Json& list, bool& far) {
    std::vector<glm::dvec2> out;
    // A list that is too long comes back empty without setting `far`, so a "ring" of that kind is
    // dropped without a warning.
    if (!list.is_array() || list.size() > PlazaWalks::MAX_POINTS_READ) return out;
    for (const auto& p : list) {
        // One unreadable point rejects the whole list; leaving it out would quietly change the
        // outline's shape.
        if (!p.is_array() || p.size() < 2 || !p[0].is_number() || !p[1].is_number()) return {};
        const std::optional<glm::dvec2> xz = world_point_in_play_reach(p[0].get<double>(), p[1].get<double>());
        if (!xz) {
            far = true;
            return {};
        }
        out.push_back(*xz);
    }
    return out;
}

// The square of a record; nullopt for one it cannot read, with a warning naming the record
// when it is out of bounds.
std::optional<PlazaSquare> square_of(const engine::io::Json& entry, size_t index) {
    if (!entry.is_object()) return std::nullopt;
    // Returns an empty result so that a caller can warn and leave in one statement.
    const auto skip = [&](const char* why) {
        const std::string name = entry.contains("nom") && entry["nom"].is_string() ? entry["nom"].get<std::string>() : "";
        engine::log::warning(PlazaWalks::CLASS, engine::format("place %zu (%s) ignorée (%s) dans %s", index, name.c_str(), why,
                                                               std::string(PlazaWalks::FILE).c_str()));
        return std::optional<PlazaSquare>();
    };
    PlazaSquare sq;
    bool far = false;
    if (entry.contains("line")) {
        const double buffer = entry.contains("buffer") && entry["buffer"].is_number() ? entry["buffer"].get<double>() : PlazaWalks::BUFFER;
        // Written as a negated range so that a NaN, which fails both comparisons, is refused as
        // well.
        if (!(buffer >= 0.0 && buffer <= PlazaWalks::MAX_BUFFER)) return skip("demi-largeur hors de 0 à 100 m");
        const std::vector<glm::dvec2> line = world_points(entry["line"], far);
        if (far) return skip("point hors de la zone de jeu");
        const std::vector<engine::geom::Ring> band = engine::geom::band(line, buffer);
        if (band.empty()) return std::nullopt;
        // Only the first ring of the band is kept as the outline.
        sq.ring = band.front();
    } else if (entry.contains("ring")) {
        sq.ring = world_points(entry["ring"], far);
        if (far) return skip("point hors de la zone de jeu");
    }
    // Also the way out for a record with neither "line" nor "ring", whose outline is still empty
    // here.
    if (sq.ring.size() < 3) return std::nullopt;
    // A mean of vertices, not a centroid: a side drawn with many points pulls the centre towards
    // it.
    for (const glm::dvec2 p : sq.ring) sq.center += p;
    sq.center /= static_cast<double>(sq.ring.size());
    // The sign depends on the winding, and the file may list an outline either way round.
    sq.area = std::abs(engine::geom::signed_area(sq.ring));
    if (!(sq.area <= PlazaWalks::MAX_AREA)) return skip("plus grande que 10 ha");
    sq.seed = seed_of(entry.contains("osm") ? entry["osm"] : engine::io::Json(""));
    return sq;
}

std::vector<PlazaSquare> read_squares() {
    std::vector<PlazaSquare> out;
    const auto path = engine::os::Folders::data_path(PlazaWalks::FILE);
    std::optional<engine::io::Json> data;
    if (path && std::filesystem::is_regular_file(*path)) data = engine::io::read_json(*path, PlazaWalks::CLASS, false);
    if (!data || !data->is_array()) {
        const std::filesystem::path shown = path ? *path : engine::os::Folders::data_dir() / PlazaWalks::FILE;
        engine::log::warning(PlazaWalks::CLASS, shown.string() + " illisible");
        return out;
    }
    // `i` is the record's place in the file, used in warnings. After a skipped record it no longer
    // matches the square's index in `out`, which is the index the table and the queue use.
    for (size_t i = 0; i < data->size(); ++i) {
        if (std::optional<PlazaSquare> sq = square_of((*data)[i], i)) out.push_back(std::move(*sq));
    }
    return out;
}

// The pointer holds only until the table next grows or loses an entry.
Loops* loops_of(State& s, int square) {
    for (auto& [index, loops] : s.table) {
        if (index == square) return &loops;
    }
    return nullptr;
}

void register_loops(const State& s) {
    // The whole table is sent each time, copied because it keeps its loops for the next
    // registration. An emptied table sends an empty list.
    Loops all;
    for (const auto& [index, loops] : s.table) all.insert(all.end(), loops.begin(), loops.end());
    SidewalkNetwork::register_lines(PlazaWalks::OWNER_ID, std::move(all));
}

}  // namespace

// The cached list is replaced when the world reference changes, so pointers to its squares must
// not be kept past that.
const std::vector<PlazaSquare>& PlazaWalks::plazas() {
    State& s = state();
    const glm::dvec2 ref = TerrainManager::reference_position();
    if (!s.squares_ref || *s.squares_ref != ref) {
        s.squares = read_squares();
        s.squares_ref = ref;
    }
    return s.squares;
}

void PlazaWalks::update_around(glm::vec3 center, bool force, const PlazaSpace& space) {
    State& s = state();
    const std::vector<PlazaSquare>& squares = plazas();
    const glm::dvec2 c(center.x, center.z);
    const int owners = SidewalkNetwork::owner_count();
    const int64_t now = engine::os::Clock::msec_since_launch();
    const bool moved = !s.last_center || glm::length(c - *s.last_center) >= MOVE;
    // A change of count that comes too early stays pending, as last_owners is only updated by a
    // refresh: a tile loaded 2 s after the last one is taken up once 5 s have passed, or sooner by
    // a refresh for another reason.
    const bool tiles = owners != s.last_owners && now - s.last_ms >= REFRESH_MS;
    const uint64_t generation = NpcKeepClear::generation();
    // The first call lays every loop anyway: only a later change of the lanes and tracks lays them again.
    const bool lanes = s.last_clear && *s.last_clear != generation;
    bool dropped = false;
    if (force || moved || tiles || lanes) {
        s.last_center = c;
        s.last_ms = now;
        s.last_owners = owners;
        s.last_clear = generation;
        s.queue.clear();
        for (int i = 0; i < static_cast<int>(squares.size()); ++i) {
            const bool near = glm::length(squares[static_cast<size_t>(i)].center - c) < RADIUS;
            // After a mere move, only squares without an entry are queued. A square that yielded
            // no loop still has an empty entry, so moving about does not draw it again.
            if (near && (force || tiles || lanes || !loops_of(s, i))) s.queue.push_back(i);
        }
        // The index is checked before the distance, which would otherwise read past the end of the
        // squares. Any removal forces a registration below, even with nothing to build.
        dropped = std::erase_if(s.table, [&](const std::pair<int, Loops>& e) {
                      return e.first >= static_cast<int>(squares.size()) ||
                             !(glm::length(squares[static_cast<size_t>(e.first)].center - c) < RADIUS);
                  }) > 0;
    }
    if (s.queue.empty() && !dropped) return;
    const int64_t t0 = engine::os::Clock::now_usec();
    // Squares are taken from the back of the queue. Five of them need three ordinary calls (2, 2,
    // 1), while a forced call empties the queue at once.
    for (int k = 0; !s.queue.empty() && (force || k < PER_CALL); ++k) {
        const int i = s.queue.back();
        s.queue.pop_back();
        Loops loops = loops_for(squares[static_cast<size_t>(i)], space);
        // Old loops stay in the table until their replacement is ready, so a square waiting in the
        // queue keeps being walked.
        if (Loops* kept = loops_of(s, i)) *kept = std::move(loops);
        else s.table.emplace_back(i, std::move(loops));
    }
    register_loops(s);
    // Calls that return early above leave the previous figure in place.
    s.last_update_ms = static_cast<double>(engine::os::Clock::now_usec() - t0) / 1000.0;
}

bool PlazaWalks::is_loop(std::span<const glm::vec3> pts) {
    // A closed triangle already has four points, its first one repeated at the end.
    if (pts.size() <= 3) return false;
    const glm::vec3 a = pts.front(), b = pts.back();
    for (int k = 0; k < 3; ++k) {
        // The tolerance grows with the coordinate: 0.005 m at 500 m, and never under 0.00001 m
        // near the origin. The negated test also refuses a NaN.
        if (!(std::abs(b[k] - a[k]) < std::max(0.00001f, 0.00001f * std::abs(a[k])))) return false;
    }
    return true;
}

float PlazaWalks::ground_at(double x, double z) {
    // Asked from a metre above the terrain, so a square above the base ground stands on its own
    // paving and not under it.
    const double terrain = TerrainManager::get_height_at({x, 0.0, z});
    return static_cast<float>(NpcGround::height_at({static_cast<float>(x), static_cast<float>(terrain + 1.0), static_cast<float>(z)}));
}

bool PlazaWalks::point_blocked(double x, double z, const PlazaSpace& space) {
    const float g = ground_at(x, z);
    if (space.water && space.water->is_over_water({x, g, z})) return true;
    if (!space.physics) return false;
    // With the ground at 12.0 m the ray runs from 52.0 down to 11.5, and a hit above 12.6 blocks
    // the point. A canopy overhead therefore blocks it as a bench does.
    engine::physics::RayQuery ray;
    ray.from = {static_cast<float>(x), g + RAY_TOP, static_cast<float>(z)};
    ray.to = {static_cast<float>(x), g - RAY_BELOW, static_cast<float>(z)};
    const std::optional<engine::physics::RayHit> hit = space.physics->cast_ray(ray);
    return hit && hit->point.y > g + OBSTACLE;
}

bool PlazaWalks::leg_on_lane(glm::dvec2 a, glm::dvec2 b) {
    // Tested every metre: a leg crossing a track meets a test point half a metre from it at most.
    const int steps = std::max(1, static_cast<int>(std::ceil(glm::length(b - a))));
    for (int k = 0; k <= steps; ++k) {
        const glm::dvec2 p = a + (b - a) * (static_cast<double>(k) / steps);
        const glm::vec3 at(static_cast<float>(p.x), 0.0f, static_cast<float>(p.y));
        if (NpcKeepClear::blocked(at, KEEP_CLEAR)) return true;
    }
    return false;
}

Loops PlazaWalks::loops_for(const PlazaSquare& square, const PlazaSpace& space) {
    Loops out;
    // A square too narrow for the inset has no inner ring and gets no loops; when the inset splits
    // it, only the first piece is used.
    const std::vector<engine::geom::Ring> inner_rings = engine::geom::offset(square.ring, -INSET);
    if (inner_rings.empty()) return out;
    const engine::geom::Ring& inner = inner_rings.front();
    const engine::geom::Rect2 box = engine::geom::bounds_of(inner);
    // Restarted from the square's seed at each call, so laying a square again in unchanged
    // surroundings gives the same loops.
    engine::Rng rng(square.seed);
    // Clamped before the cast: the area of a square given by hand may be anything.
    const double share = std::clamp(square.area / AREA_PER_LOOP, 1.0, static_cast<double>(MAX_LOOPS));
    // 200 m² gives 1 loop, 1500 m² gives 2 (2.5 cut down) and 2400 m² or more gives 4. A NaN
    // passes through the clamp and ends as 1.
    const int count = std::isfinite(share) ? static_cast<int>(share) : 1;
    std::vector<glm::dvec2> drawn;
    for (int l = 0; l < count; ++l) {
        drawn.clear();
        for (int tries = 0; tries < MAX_TRIES && static_cast<int>(drawn.size()) < MAX_POINTS; ++tries) {
            // Drawn in two statements because the order in which arguments of one call are
            // evaluated is not fixed, and swapped draws would change every loop. The box's y is
            // the world's z.
            const double x = rng.range(box.min.x, box.max.x);
            const double z = rng.range(box.min.y, box.max.y);
            const glm::dvec2 p(x, z);
            if (!engine::geom::point_in_polygon(inner, p)) continue;
            // In a hollow outline two inner points may be joined by a leg that leaves the square;
            // testing the middle turns down many such legs, though not every one.
            if (!drawn.empty() && !engine::geom::point_in_polygon(inner, (p + drawn.back()) * 0.5)) continue;
            if (point_blocked(x, z, space)) continue;
            // The first point has no leg yet and is tested as a leg to itself, which checks that
            // spot alone.
            if (leg_on_lane(drawn.empty() ? p : drawn.back(), p)) continue;
            drawn.push_back(p);
        }
        // The way back to the first point keeps clear too.
        while (drawn.size() >= 3 && leg_on_lane(drawn.back(), drawn.front())) drawn.pop_back();
        // Too few points were found within MAX_TRIES, so this loop is left out and the square has
        // fewer than `count`.
        if (drawn.size() < 3) continue;
        // Repeating the first point closes the line, which is what is_loop looks for.
        drawn.push_back(drawn.front());
        std::vector<glm::vec3> loop;
        // Heights are read after the subdivision, at each added point too, so that a long leg
        // follows the ground between its ends.
        for (const glm::dvec2 p : RibbonMesher::subdivide(drawn, LEG)) loop.emplace_back(p.x, ground_at(p.x, p.y) + LIFT, p.y);
        out.push_back(std::move(loop));
    }
    return out;
}

void PlazaWalks::clear() {
    // Resetting the state does not reach the network, which would otherwise keep the loops.
    SidewalkNetwork::unregister(OWNER_ID);
    state() = State{};
}

double PlazaWalks::last_update_ms() { return state().last_update_ms; }

}  // namespace game
