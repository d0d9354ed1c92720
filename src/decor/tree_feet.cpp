/*
 * Walks the map node's children a few at a time and turns the impostor transforms of each tile
 * into world-space feet, kept both per tile and in a grid of cells. A pass in scan starts by
 * purging tiles whose node is gone and listing the children afresh; later calls work through that
 * list. Feet that come or go widen one changed rectangle and raise the revision, so a caller can
 * ask what changed and fetch those feet with in_rect. All calls share one static state without a
 * lock.
 */
#include "src/decor/tree_feet.h"

#include <cmath>
#include <map>
#include <string_view>

#include "engine/core/node.h"
#include "engine/core/object.h"
#include "engine/core/scene_tree.h"
#include "engine/map/tile_node.h"
#include "src/decor/tree_impostors.h"
#include "src/systems/contracts/map_node.h"

namespace game {
namespace {

using Cell = std::pair<int64_t, int64_t>;

// The cache and the grid hold the same feet and must change together. A grid cell does not record
// which tile a foot came from, so only the cache can tell what to drop.
struct State {
    std::map<engine::ObjectId, std::vector<TreeFeet::Foot>> cache;  // by tile node
    std::map<Cell, std::vector<TreeFeet::Foot>> grid;
    engine::ObjectRef<engine::Node> map;
    std::vector<engine::ObjectRef<engine::Node>> tiles;
    TreeFeet::TileSource source;
    size_t next = 0;
    int64_t revision = 0;
    FootRect changed;
    bool has_changed = false;
};

State& state() {
    static State s;
    return s;
}

// Grows the changed box to take in a point. A first foot at (10, 20) gives that position with size
// zero; a second at (4, 30) gives position (4, 20) and size (6, 10). The flag keeps the first box
// from stretching out from the origin.
void mark(State& s, double x, double z) {
    if (!s.has_changed) {
        s.changed = {{x, z}, {0.0, 0.0}};
        s.has_changed = true;
        return;
    }
    const glm::dvec2 lo = glm::min(s.changed.position, glm::dvec2(x, z));
    const glm::dvec2 hi = glm::max(s.changed.end(), glm::dvec2(x, z));
    s.changed = {lo, hi - lo};
}

void add_to_grid(State& s, const TreeFeet::Foot& f) { s.grid[TreeFeet::cell_of(f.x, f.z)].push_back(f); }

const engine::map::TileDressing* dressing_of(const State& s, const engine::Node& node) {
    if (s.source) return s.source(node);
    const auto* tile = dynamic_cast<const engine::map::TileNode*>(&node);
    return tile ? &tile->dressing() : nullptr;
}

// A tile that fails this test is not cached, so a later pass tries it again once its trees stand.
// The test must match the group filter in read.
bool has_impostors(const engine::map::TileDressing& dressing) {
    for (const engine::map::DressingGroup& g : dressing.groups)
        if (g.parent == engine::map::TREES_NODE && std::string_view(g.name).ends_with(TreeImpostors::SUFFIX)) return true;
    return false;
}

// Drops the feet of tiles that are gone; once per pass.
void purge(State& s) {
    bool dropped = false;
    for (auto it = s.cache.begin(); it != s.cache.end();) {
        if (engine::Object::from_id(it->first) != nullptr) {
            ++it;
            continue;
        }
        for (const TreeFeet::Foot& f : it->second) mark(s, f.x, f.z);
        it = s.cache.erase(it);
        dropped = true;
    }
    if (!dropped) return;
    // Feet cannot be taken out of the cells tile by tile, so the grid is rebuilt from what the
    // cache still holds.
    s.grid.clear();
    for (const auto& [id, feet] : s.cache)
        for (const TreeFeet::Foot& f : feet) add_to_grid(s, f);
    ++s.revision;
}

}  // namespace

std::pair<int64_t, int64_t> TreeFeet::cell_of(double x, double z) {
    // Floor keeps the cells even across the origin: x = -1 falls in cell -1, where a bare cast
    // would put it in cell 0 with x = 1.
    return {static_cast<int64_t>(std::floor(x / CELL)), static_cast<int64_t>(std::floor(z / CELL))};
}

bool TreeFeet::scan(engine::SceneTree& tree, bool all) {
    State& s = state();
    const int64_t before = s.revision;
    engine::Node* map = s.map.get();
    if (map == nullptr || !map->is_inside_tree()) {
        map = tree.registered(MapNode::NAME);
        s.map = map;
        s.tiles.clear();
        s.next = 0;
        if (map == nullptr) return false;
    }
    // Emptying the list for a new map also leads here, so the new pass begins within the same
    // call.
    if (s.next >= s.tiles.size()) {
        purge(s);
        s.tiles.clear();
        for (const std::unique_ptr<engine::Node>& child : map->get_children())
            s.tiles.emplace_back(child.get());
        s.next = 0;
    }
    // With 14 tiles a pass takes 6, 6 and 2, and the next call opens a new one.
    const size_t end = all ? s.tiles.size() : std::min(s.tiles.size(), s.next + TILES_PER_CALL);
    for (; s.next < end; ++s.next) {
        // The node may have been freed since the list was made; its reference then gives null and
        // the tile is skipped.
        const engine::Node* tile = s.tiles[s.next].get();
        const engine::map::TileDressing* dressing = tile ? dressing_of(s, *tile) : nullptr;
        if (dressing == nullptr || !has_impostors(*dressing)) continue;
        const engine::ObjectId id = tile->instance_id();
        if (s.cache.contains(id)) continue;
        std::vector<Foot> feet = read(*tile, *dressing);
        for (const Foot& f : feet) {
            add_to_grid(s, f);
            mark(s, f.x, f.z);
        }
        s.cache.emplace(id, std::move(feet));
        ++s.revision;
    }
    return s.revision != before;
}

std::vector<TreeFeet::Foot> TreeFeet::read(const engine::Node& tile, const engine::map::TileDressing& dressing) {
    std::vector<Foot> feet;
    const auto* spatial = dynamic_cast<const engine::Node3D*>(&tile);
    const engine::Transform3D to_world = spatial ? spatial->global_transform() : engine::Transform3D{};
    for (const engine::map::DressingGroup& g : dressing.groups) {
        if (g.parent != engine::map::TREES_NODE || !std::string_view(g.name).ends_with(TreeImpostors::SUFFIX)) continue;
        for (size_t i = 0; i < g.transforms.size(); ++i) {
            // Column 3 of an instance matrix is its translation, the tree's foot in tile space.
            const glm::vec3 p = to_world.xform(glm::vec3(g.transforms[i][3]));
            const float weight = i < g.custom.size() ? g.custom[i].y : 0.0F;
            feet.emplace_back(p, weight);
        }
    }
    return feet;
}

std::vector<TreeFeet::Foot> TreeFeet::in_rect(const FootRect& rect) {
    std::vector<Foot> found;
    const State& s = state();
    const Cell lo = cell_of(rect.position.x, rect.position.y);
    const Cell hi = cell_of(rect.end().x, rect.end().y);
    // Whole cells are gathered first and then each foot is tested: x from 60 to 130 visits cells
    // 0, 1 and 2.
    for (int64_t cx = lo.first; cx <= hi.first; ++cx)
        for (int64_t cz = lo.second; cz <= hi.second; ++cz) {
            const auto it = s.grid.find({cx, cz});
            if (it == s.grid.end()) continue;
            for (const Foot& f : it->second)
                if (f.x >= rect.position.x && f.x < rect.end().x && f.z >= rect.position.y && f.z < rect.end().y)
                    found.push_back(f);
        }
    return found;
}

FootRect TreeFeet::take_changed() {
    State& s = state();
    const FootRect r = s.has_changed ? s.changed : FootRect{};
    s.changed = {};
    s.has_changed = false;
    return r;
}

int64_t TreeFeet::revision() { return state().revision; }

void TreeFeet::set_tile_source(TileSource source) { state().source = std::move(source); }

void TreeFeet::clear() {
    State& s = state();
    const int64_t revision = s.revision;
    TileSource source = std::move(s.source);
    s = State{};
    // The revision goes on rising across a reset, so a caller that compares it with a remembered
    // value sees the change.
    s.revision = revision + 1;
    s.source = std::move(source);
}

}  // namespace game
