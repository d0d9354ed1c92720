/*
 * Builds static bodies, with meshes and collision, for the bridge decks and underpasses whose
 * centre lies in the map area, and adds them as children. At startup a coroutine waits for the
 * world to be in place, lists the records once, then adds bodies within a frame budget shared with
 * the tile builders. build_all() does the same work in one blocking call and raises the generation
 * number, which makes a sequence already in its loop stop at its next frame. Both paths end in
 * finish(), and both count decks but not underpasses in their progress figures.
 */
#include "src/systems/bridges.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/map/map_streamer.h"
#include "engine/os/clock.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/static_body3d.h"
#include "src/socle/startup_profile.h"
#include "src/systems/bridges_geometry.h"
#include "src/systems/contracts/map_node.h"
#include "src/systems/furniture_quality.h"
#include "src/systems/play_zone.h"
#include "src/systems/signature_bridges.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/tile_chunks.h"
#include "src/systems/underpass_mesher.h"
#include "src/systems/water_zones.h"
#include "src/ui/contracts/loading_view.h"

namespace game {

namespace {

using engine::geom::Rect2;

// An empty rectangle has no usable corners, so it counts as 0 and visibility_range then falls to
// its lower bound.
double diagonal(const Rect2& r) { return r.is_empty() ? 0.0 : glm::length(r.max - r.min); }

// The longitude/latitude rectangle of the map window: the play zone when the window follows the
// player, else the window's tiles; empty when the map gives neither.
GpsRect map_area(const engine::map::MapStreamer& map) {
    // The bodies are placed once, so a window that moves with the player cannot bound them; the
    // whole play zone does.
    if (map.settings().following && !PlayZone::rects().empty()) return PlayZone::gps_rect();
    const engine::map::TileRect w = map.window_rect();
    // An empty result makes build_area() fall back on the play zone.
    if (w.empty()) return {};
    return PlayZone::gps_rect(TileRect{w.x, w.y, w.width, w.height});
}

// Converts two opposite corners. World z runs south, so the southern corner has the larger z;
// expanding by both points makes their order irrelevant.
Rect2 world_area(const GpsRect& g) {
    Rect2 r;
    if (g.width <= 0.0 || g.height <= 0.0) return r;
    r.expand(TerrainManager::gps_to_world(g.west, g.south));
    r.expand(TerrainManager::gps_to_world(g.west + g.width, g.south + g.height));
    return r;
}

// Adds a mesh instance named `name` when the arrays hold a triangle.
void add_mesh(engine::Node3D& body, const char* name, const MeshArrays& arrays,
              const std::shared_ptr<engine::Material>& material, double range_end) {
    // Fewer than three vertices make no triangle, so a bridge without piers, for example, gets no
    // such child.
    if (arrays.vertices.size() < 3) return;
    auto* mi = body.emplace_child<engine::MeshInstance3D>(name, RibbonMesher::to_mesh(arrays));
    if (material) mi->set_material_override(material);
    engine::render::VisibilityRange range;
    range.end = static_cast<float>(range_end);
    mi->set_visibility_range(range);
}

// One two-sided triangle soup of every vertex of the lists.
void add_collision(engine::StaticBody3D& body, std::initializer_list<const std::vector<glm::vec3>*> lists) {
    auto mesh = std::make_shared<engine::physics::TriangleMesh>();
    for (const std::vector<glm::vec3>* list : lists) {
        // Leftover vertices are dropped per list, so that the next list starts on a triangle
        // boundary: 8 vertices contribute 6. Otherwise one stray vertex would shift the triangles
        // that follow.
        const size_t whole = list->size() - list->size() % 3;
        mesh->vertices.insert(mesh->vertices.end(), list->begin(), list->begin() + static_cast<std::ptrdiff_t>(whole));
    }
    if (mesh->vertices.empty()) return;
    mesh->indices.resize(mesh->vertices.size());
    // The lists hold separate vertices for each triangle, so the indices simply count up.
    for (size_t i = 0; i < mesh->indices.size(); ++i) mesh->indices[i] = static_cast<uint32_t>(i);
    body.emplace_child<engine::CollisionShape3D>("Collision", engine::physics::Shape::triangle_mesh(std::move(mesh)));
}

// The plane's second coordinate is world z. Bodies stand at height 0, so heights have to come from
// the mesh vertices.
glm::vec3 at_height_zero(glm::dvec2 xz) { return {static_cast<float>(xz.x), 0.0F, static_cast<float>(xz.y)}; }

}  // namespace

Bridges::Bridges(BridgesSettings settings) : Node3D(NODE_NAME), settings_(std::move(settings)) {
    register_as(NODE_NAME);
}

void Bridges::_ready() {
    deck_material_ = std::make_shared<engine::Material>(settings_.deck_material);
    parapet_material_ = std::make_shared<engine::Material>(settings_.parapet_material);
    pier_material_ = std::make_shared<engine::Material>(settings_.pier_material);
    // Started last, since the bodies it builds share the three materials made above.
    start(build_sequence());
}

// The centre decides, so a deck across the edge is built whole or not at all.
bool Bridges::in_area(const Rect2& area, const DeckRecord& deck) {
    const glm::dvec2 c = deck.rect.center();
    return area.contains(c) && !PlayZone::in_hole_world(c);
}

double Bridges::visibility_range(double length) {
    // The quality scale applies after the clamp, so the result can fall outside the two bounds.
    return std::clamp(length * VISIBILITY_PER_M, VISIBILITY_MIN, VISIBILITY_RANGE) * FurnitureQuality::range_scale();
}

// The map is looked up among the siblings of this node. Without a parent, a map or a usable area,
// the play zone is taken.
Rect2 Bridges::build_area() const {
    GpsRect g;
    if (const engine::Node* p = parent()) {
        if (const auto* map = dynamic_cast<const engine::map::MapStreamer*>(p->find_child(MapNode::NAME))) g = map_area(*map);
    }
    if (g.width <= 0.0 || g.height <= 0.0) g = PlayZone::gps_rect();
    return world_area(g);
}

// Null until the zones exist and their map is initialized; generic_body passes that null on to the
// mesh builders. The pointer is borrowed from the zones.
const WaterMap* Bridges::water() const {
    const WaterZones* zones = tree() ? WaterZones::find(*tree()) : nullptr;
    return zones && zones->map().initialized() ? &zones->map() : nullptr;
}

// The pointers refer to the deck tables, which outlive a move of the terrain reference but not
// BridgeDecks::clear(). This matters because build_sequence keeps the list over many frames.
std::vector<const DeckRecord*> Bridges::decks_to_build() const {
    const Rect2 area = build_area();
    std::vector<const DeckRecord*> out;
    for (const DeckRecord& deck : BridgeDecks::decks()) {
        if (in_area(area, deck)) out.push_back(&deck);
    }
    return out;
}

std::vector<const UnderpassRecord*> Bridges::underpasses_to_build() const {
    const Rect2 area = build_area();
    std::vector<const UnderpassRecord*> out;
    for (const UnderpassRecord& u : Underpasses::all()) {
        // Tests the area alone; unlike decks, underpasses inside a hole of the play zone are kept.
        if (area.contains(u.rect.center())) out.push_back(&u);
    }
    return out;
}

std::unique_ptr<engine::StaticBody3D> Bridges::build_bridge(const DeckRecord& deck) const {
    // A deck with a signature row gets its special body. If that build returns null, the generic
    // body takes its place, so the deck is not left out.
    if (const std::optional<SignatureBridgeRow> row = SignatureBridges::row_for(deck)) {
        if (auto body = SignatureBridges::build(deck, *row, visibility_range(diagonal(deck.rect)))) return body;
    }
    return generic_body(deck);
}

std::unique_ptr<engine::StaticBody3D> Bridges::generic_body(const DeckRecord& deck) const {
    // The same centre goes to the mesh builders and to the body's position; changing one without
    // the other would displace the bridge.
    const glm::dvec2 centre = deck.rect.center();
    const WaterMap* w = water();
    const MeshArrays deck_mesh = BridgeGeometry::build_deck(deck, centre, w);
    const MeshArrays parapets = BridgeGeometry::build_parapets(deck, centre);
    const MeshArrays piers = BridgeGeometry::build_piers(deck, centre, w);
    const double range = visibility_range(diagonal(deck.rect));

    auto body = std::make_unique<engine::StaticBody3D>(BridgeGeometry::body_name(deck.id));
    body->set_position(at_height_zero(centre));
    body->add_to_group(GROUP);
    body->set_meta("deck", BridgeGeometry::deck_meta(deck));
    add_mesh(*body, "Deck", deck_mesh, deck_material_, range);
    add_mesh(*body, "Parapets", parapets, parapet_material_, range);
    add_mesh(*body, "Piers", piers, pier_material_, range);
    // Deck, parapets and piers share one collision shape, built from the same vertices as the
    // visible meshes.
    add_collision(*body, {&deck_mesh.vertices, &parapets.vertices, &piers.vertices});
    return body;
}

std::unique_ptr<engine::StaticBody3D> Bridges::build_underpass(const UnderpassRecord& u) const {
    const glm::dvec2 centre = u.rect.center();
    const UnderpassMeshes meshes = UnderpassMesher::build(u, centre);
    const double range = visibility_range(diagonal(u.rect));

    auto body = std::make_unique<engine::StaticBody3D>("Passage_" + u.id);
    body->set_position(at_height_zero(centre));
    body->add_to_group(GROUP);
    body->set_meta("underpass", {{"id", u.id}, {"ways", u.ways}, {"s0", u.s0}, {"s1", u.s1}});
    add_mesh(*body, "Floor", meshes.floor, deck_material_, range);
    add_mesh(*body, "Walls", meshes.walls, pier_material_, range);
    add_mesh(*body, "Slab", meshes.slab, deck_material_, range);
    // Collision comes from a separate face list of the mesher, not from the three visible meshes.
    add_collision(*body, {&meshes.faces});
    return body;
}

void Bridges::build_all() {
    // Raised before the children are removed, so that a sequence suspended in its loop sees the
    // change when it resumes and adds no duplicates.
    ++generation_;
    while (child_count() > 0) (void)remove_child(child(child_count() - 1));
    built_ = 0;
    const std::vector<const DeckRecord*> decks = decks_to_build();
    total_ = static_cast<int>(decks.size());
    for (const DeckRecord* deck : decks) {
        add_child(build_bridge(*deck));
        ++built_;
    }
    for (const UnderpassRecord* u : underpasses_to_build()) add_child(build_underpass(*u));
    finish();
}

// Also reached when there is nothing to build, so whatever waits for the flag or the milestone is
// released in an empty area too.
void Bridges::finish() {
    all_built_ = true;
    StartupProfile::mark(MILESTONE);
    engine::log::info(engine::format("Bridges: %d ponts construits", built_));
}

// Without a tree or a loading view the world counts as visible, which limits the sequence to one
// body a frame.
bool Bridges::loading_hides_world() const {
    const LoadingView* loading = tree() ? tree()->service<LoadingView>(LoadingView::NODE_NAME).get() : nullptr;
    return loading && loading->hides_world();
}

// next_ runs through both lists as if they were joined, underpasses first: with 3 underpasses,
// index 4 is decks[1]. The caller must check that it is below the combined size.
void Bridges::build_next(const std::vector<const DeckRecord*>& decks, const std::vector<const UnderpassRecord*>& underpasses) {
    const size_t i = next_;
    if (i < underpasses.size()) {
        add_child(build_underpass(*underpasses[i]));
    } else {
        add_child(build_bridge(*decks[i - underpasses.size()]));
        ++built_;
    }
    ++next_;
}

engine::Task<void> Bridges::build_sequence() {
    co_await engine::frames(2);
    // A negative time means that the mark is not set yet. The records are listed after this wait,
    // not before.
    co_await engine::until([] { return StartupProfile::mark_ms("monde posé") >= 0; });
    // Read after the waits, so it identifies the build that starts here.
    const int generation = generation_;
    built_ = 0;
    next_ = 0;
    const std::vector<const DeckRecord*> decks = decks_to_build();
    const std::vector<const UnderpassRecord*> underpasses = underpasses_to_build();
    total_ = static_cast<int>(decks.size());

    // The bodies share the frame budget of the other builders (the tile finishing), and go
    // first in it: "jouable" waits for them, not for the finishing. Each frame, before any node
    // processes, bodies start while the longest one so far fits in what is left of the frame's
    // budget (the first of a frame always does, and a body that waited MAX_WAIT_FRAMES frames
    // for room starts anyway): as many as the budget holds while the loading screen hides the
    // world, one a frame once the game is played. Underpasses go first, so that the count of
    // decks, which the loading screen reads, is complete only with the last body.
    TileChunks::set_frame_source(tree());
    // The longest body so far, in microseconds, stands as the estimate for the next: after bodies
    // of 2 ms and 5 ms, room for 5 ms is asked. It does not shrink again.
    int64_t longest = 0;
    int waited = 0;
    const size_t count = decks.size() + underpasses.size();
    while (next_ < count) {
        co_await engine::signal(tree()->process_frame);
        // Checked straight after resuming, before anything is added. The call that raised the
        // number has built the bodies and run finish() itself, so this sequence leaves without
        // doing so.
        if (generation != generation_) co_return;
        const bool loading = loading_hides_world();
        do {
            // The break leaves just the inner loop, and the next try comes a frame later. Once the
            // wait limit is reached the body is built regardless of budget, so other builders
            // cannot hold the bridges back for good.
            if (!TileChunks::has_budget_for(longest) && waited < MAX_WAIT_FRAMES) {
                ++waited;
                break;
            }
            waited = 0;
            const int64_t t0 = StartupProfile::begin();
            build_next(decks, underpasses);
            StartupProfile::end(PROFILE_LABEL, t0);
            const int64_t usec = StartupProfile::begin() - t0;
            // The time is charged to the shared budget, so the tile builders see less room in this
            // frame.
            TileChunks::spend(usec);
            longest = std::max(longest, usec);
        } while (loading && next_ < count && TileChunks::has_budget_for(longest));
    }
    finish();
}

}  // namespace game
