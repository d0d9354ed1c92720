/*
 * Puts a pedestrian, a ring on the ground and a minimap marker in the world for offered missions
 * that are given by a person, and starts the mission when the player talks to one. Signals only
 * mark the list as out of date; the next tick with a ready world rebuilds it from the service's
 * proposals. Markers follow the list, while pedestrians and rings come and go with the player's
 * distance. Creating and removing people goes through the replaceable Pedestrians object. A
 * successful talk hands the pedestrian over to the mission run, after which this node must no
 * longer release it.
 */
#include "src/missions/jeu/mission_givers.h"

#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/scene3d/node3d.h"
#include "src/missions/moteur/mission_engine.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_ground.h"
#include "src/npc/npc_spawner.h"
#include "src/npc/sidewalk_network.h"
#include "src/profiles/content_policy.h"
#include "src/socle/startup_profile.h"
#include "src/systems/water_zones.h"
#include "src/ui/contracts/loading_view.h"
#include "src/ui/contracts/minimap_markers.h"

namespace game::missions {
namespace {

NPCSpawner* spawner_of(const engine::Node& from) {
    engine::SceneTree* t = from.tree();
    return t ? t->first_in_group<NPCSpawner>(NPCSpawner::GROUP) : nullptr;
}

MinimapMarkers* minimap_of(const engine::Node& from) {
    engine::SceneTree* t = from.tree();
    return t ? t->first_in_group<MinimapMarkers>(MinimapMarkers::GROUP) : nullptr;
}

std::string point_text(glm::dvec3 p) {
    char buf[96];
    // The output is cut to the buffer's size, so even a huge coordinate cannot write past its end.
    std::snprintf(buf, sizeof buf, "(%.1f, %.1f, %.1f)", p.x, p.y, p.z);
    return buf;
}

}  // namespace

// --- the street's pedestrians

bool MissionGivers::Pedestrians::available(const engine::Node& from) const { return spawner_of(from) != nullptr; }

// Moves the point to the nearest sidewalk spot within reach, or keeps it where it is when there is
// none. The height is looked up last because the move may have changed x and z.
glm::dvec3 MissionGivers::Pedestrians::standing_point(glm::dvec3 position) const {
    glm::dvec3 at = position;
    const SidewalkSpot spot = SidewalkNetwork::nearest(glm::vec3(at), static_cast<float>(SIDEWALK_REACH_M));
    if (!spot.empty()) at = glm::dvec3(spot.point);
    // The point is shifted by the difference between the two reaches, so that a search starting
    // REACH_UP above it starts STAND_REACH_UP above the chosen spot.
    at.y = NpcGround::height_at(glm::vec3(at + glm::dvec3(0.0, STAND_REACH_UP - NpcGround::REACH_UP, 0.0)));
    return at;
}

// An empty reference means failure, whether the spawner is absent or it returned nobody; the
// caller tests only that.
NodeRef MissionGivers::Pedestrians::spawn(engine::Node& from, glm::dvec3 at, double yaw, uint64_t seed) {
    NPCSpawner* spawner = spawner_of(from);
    NPCBase* npc = spawner ? spawner->spawn_client(glm::vec3(at), yaw, seed) : nullptr;
    if (!npc) return {};
    npc->set_wait_reason("mission");
    return NodeRef(npc);
}

// A person who is already gone needs nothing. An NPC goes back to the spawner that supplied it;
// without a spawner, or for a node of another type, the node is queued for freeing.
void MissionGivers::Pedestrians::release(engine::Node& from, NodeRef person) {
    engine::Node* n = person.get();
    if (!n) return;
    NPCSpawner* spawner = spawner_of(from);
    auto* npc = dynamic_cast<NPCBase*>(n);
    if (spawner && npc) {
        spawner->release_client(npc);
    } else {
        n->queue_free();
    }
}

// False also when no water zones are found, so it does not prove that the point is on land.
bool MissionGivers::Pedestrians::over_water(const engine::Node& from, glm::dvec3 at) const {
    const engine::SceneTree* t = from.tree();
    const WaterZones* zones = t ? WaterZones::find(*t) : nullptr;
    return zones && zones->map().is_over_water(at);
}

// --- the givers

MissionGivers::MissionGivers() : engine::Node(NODE_NAME), pedestrians_(std::make_unique<Pedestrians>()) {
    set_process(true);
}

MissionGivers::~MissionGivers() = default;

// Null restores the default, so pedestrians_ is never null and the other methods use it untested.
// People already standing are not handed over: they would be released through the new object, so a
// replacement belongs before the first spawn.
void MissionGivers::set_pedestrians(std::unique_ptr<Pedestrians> pedestrians) {
    pedestrians_ = pedestrians ? std::move(pedestrians) : std::make_unique<Pedestrians>();
}

// Null when the parent is of another type or absent, which is why each user tests it.
MissionEngine* MissionGivers::service() const { return dynamic_cast<MissionEngine*>(parent()); }

void MissionGivers::_enter_tree() {
    // The connection's id is kept because _exit_tree() needs it to disconnect; 0 stands for no
    // connection.
    if (MissionEngine* s = service()) library_cid_ = s->library_changed.connect(this, [this] { mark_dirty(); });
    if (ContentPolicy* policy = tree() ? ContentPolicy::find(*tree()) : nullptr) {
        profile_cid_ = policy->profile_changed.connect(this, [this](const Json&) { mark_dirty(); });
    }
    // Forces a first build even if neither signal is ever sent, and a new one after each return to
    // the tree.
    dirty_ = true;
}

void MissionGivers::_exit_tree() {
    if (MissionEngine* s = service(); s && library_cid_) s->library_changed.disconnect(library_cid_);
    if (ContentPolicy* policy = tree() ? ContentPolicy::find(*tree()) : nullptr; policy && profile_cid_) {
        policy->profile_changed.disconnect(profile_cid_);
    }
    library_cid_ = 0;
    profile_cid_ = 0;
}

void MissionGivers::_process(double delta) {
    countdown_ -= delta;
    if (countdown_ > 0.0) return;
    countdown_ = PERIOD;
    tick();
}

bool MissionGivers::world_ready() const {
    const engine::SceneTree* t = tree();
    const LoadingView* loading = t ? t->service<LoadingView>(LoadingView::NODE_NAME).get() : nullptr;
    if (loading && loading->hides_world()) return false;
    // A negative mark means that the world has not been placed yet. Until then tick() does nothing
    // and the out-of-date flag stays set.
    return StartupProfile::mark_ms(WORLD_PLACED) >= 0;
}

// Empty while a mission runs, so a rebuild during a run removes the remaining givers and their
// markers.
std::vector<Json> MissionGivers::wanted() const {
    std::vector<Json> out;
    MissionEngine* s = service();
    if (!s || s->running()) return out;
    for (Json& offer : s->proposals()) {
        if (text_of(dict_of(offer, "donneur"), "type") == "pnj") out.push_back(std::move(offer));
    }
    return out;
}

// Fills the entry only after the place has given both a position and a ground point, so a false
// return leaves it untouched. The offer's own places are passed along to resolve the reference.
bool MissionGivers::make_entry(const Json& offer, Entry& out) const {
    MissionEngine* s = service();
    if (!s || !s->world()) return false;
    const Json& giver = dict_of(offer, "donneur");
    const Json place = s->world()->place(text_of(giver, "lieu"), dict_of(offer, "lieux"));
    glm::dvec3 position(0.0);
    glm::dvec2 xz(0.0);
    if (place.empty() || !point_of(place, "position", position) || !xz_of(place, "xz", xz)) return false;
    out.id = text_of(offer, "id");
    out.role = text_of(giver, "acteur");
    out.nom = out.role;
    out.graine = 1;
    // The first actor with the giver's role supplies name and seed. For the role "ami", an actor
    // named "Léo" with "graine" 7 gives "Léo" and 7; without a matching actor the name is "ami"
    // and the seed 1.
    for (const Json& actor : list_of(offer, "acteurs")) {
        if (text_of(actor, "role") != out.role) continue;
        const std::string nom = text_of(actor, "nom");
        if (!nom.empty()) out.nom = nom;
        out.graine = static_cast<uint64_t>(whole_of(actor, "graine", 1));
        break;
    }
    out.place = place;
    out.position = position;
    out.xz = xz;
    return true;
}

void MissionGivers::rebuild() {
    // Cleared before the work, so a change signalled during the rebuild is kept for the next tick.
    dirty_ = false;
    const std::vector<Json> want = wanted();
    MinimapMarkers* minimap = minimap_of(*this);
    const auto is_wanted = [&want](const std::string& id) {
        for (const Json& w : want) {
            if (text_of(w, "id") == id) return true;
        }
        return false;
    };
    // Runs from the last entry to the first, because erasing moves only the entries after it,
    // which have already been visited. With three entries, i takes the values 2, 1 and 0.
    for (size_t i = entries_.size(); i-- > 0;) {
        Entry& e = entries_[i];
        if (is_wanted(e.id)) continue;
        // Must come before the erase: the entry holds the references to its pedestrian and ring,
        // and both would stay in the world without it.
        release(e);
        if (minimap) minimap->remove_marker(MARKER_PREFIX + e.id);
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (const Json& offer : want) {
        const std::string id = text_of(offer, "id");
        bool known = false;
        // An entry already present is kept as it is, with its pedestrian, so new data under the
        // same id is not picked up. As new entries join the list during the loop, a repeated id is
        // added once.
        for (const Entry& e : entries_) known = known || e.id == id;
        if (known) continue;
        Entry e;
        // An offer whose place does not resolve is left out and tried again only at the next
        // rebuild.
        if (!make_entry(offer, e)) continue;
        if (minimap) minimap->add_marker(MARKER_PREFIX + e.id, e.xz, MARKER_KIND, Json{{"label", e.nom}});
        entries_.push_back(std::move(e));
    }
}

void MissionGivers::tick() {
    if (!world_ready()) return;
    if (dirty_) rebuild();
    MissionEngine* s = service();
    if (!s || !s->world()) return;
    const glm::dvec2 me = s->world()->player_xz();
    // A NaN position would fail both distance tests, so givers could neither appear nor leave; the
    // tick stops here instead.
    if (!std::isfinite(me.x) || !std::isfinite(me.y)) return;
    for (Entry& e : entries_) {
        const double d = std::hypot(e.xz.x - me.x, e.xz.y - me.y);
        // Also true when something else has freed the pedestrian, so a giver who vanished is
        // replaced once the player is near. A distance between the two limits changes nothing,
        // which keeps a player walking along the edge from making the person flicker.
        if (!e.npc) {
            e.npc = {};
            if (d < SPAWN_M) spawn(e);
        } else if (d > DESPAWN_M) {
            release(e);
        }
    }
}

void MissionGivers::spawn(Entry& e) {
    if (!pedestrians_->available(*this)) return;
    const glm::dvec3 at = pedestrians_->standing_point(e.position);
    e.npc = pedestrians_->spawn(*this, at, real_of(e.place, "yaw", 0.0), e.graine);
    if (!e.npc) {
        // Failed attempts are repeated at each tick while the player is near, but the warning is
        // given once per entry.
        if (!e.signale) {
            e.signale = true;
            const bool water = pedestrians_->over_water(*this, at);
            char buf[512];
            std::snprintf(buf, sizeof buf, "Missions : donneur %s (%s) impossible à poser en %s (sur l'eau : %s)",
                          e.nom.c_str(), e.id.c_str(), point_text(at).c_str(), water ? "oui" : "non");
            engine::log::warning_line(buf);
        }
        return;
    }
    // A ring may remain from a pedestrian freed elsewhere, and overwriting its number would leave
    // it in the world with no way to remove it.
    remove_ring(e);
    if (MissionEngine* s = service(); s && s->world()) {
        // Uses the corrected standing point, not the entry's position, so the ring lies where the
        // person was placed.
        e.ring = s->world()->show_marker(RING_KIND, Json{{"position", {at.x, at.y, at.z}}});
    }
}

// The ring is removed even when the pedestrian has already gone. Calling this twice does no harm,
// as both references are reset.
void MissionGivers::release(Entry& e) {
    if (e.npc) pedestrians_->release(*this, e.npc);
    e.npc = {};
    remove_ring(e);
}

void MissionGivers::remove_ring(Entry& e) {
    if (e.ring == 0) return;
    if (MissionEngine* s = service(); s && s->world()) s->world()->remove_marker(e.ring);
    e.ring = 0;
}

// Measures from where the pedestrian stands now, ignoring height, and skips entries without one.
// The search starts at the talk radius with a strict comparison, so a person exactly at that
// distance is out of reach. The returned pointer is valid only until entries_ changes.
const MissionGivers::Entry* MissionGivers::nearest(glm::dvec2 at) const {
    const Entry* best = nullptr;
    double best_d = TALK_RADIUS;
    for (const Entry& e : entries_) {
        const auto* body = dynamic_cast<const engine::Node3D*>(e.npc.get());
        if (!body) continue;
        const glm::vec3 p = body->global_position();
        const double d = std::hypot(p.x - at.x, p.z - at.y);
        if (d < best_d) {
            best_d = d;
            best = &e;
        }
    }
    return best;
}

// Shares nearest() with try_talk(), so the name shown belongs to the person who would be addressed
// from the same point.
std::string MissionGivers::hint(glm::dvec2 at) const {
    const Entry* e = nearest(at);
    return e ? e->nom : "";
}

bool MissionGivers::try_talk(glm::dvec2 at) {
    const Entry* found = nearest(at);
    MissionEngine* s = service();
    if (!found || !s) return false;
    // Turns the read-only pointer into an index to reach the same entry for writing.
    Entry& e = entries_[static_cast<size_t>(found - entries_.data())];
    // If the mission does not start, the giver, the ring and the marker stay as they were.
    if (!s->start(e.id, Json{{"via", "pnj"}, {"role", e.role}}, e.npc)) return false;
    // The pedestrian now plays in the run.
    e.npc = {};
    remove_ring(e);
    // The entry is not erased here; the next tick rebuilds the list and drops what is no longer
    // offered. The pedestrian's reference is already empty by then, so release() cannot take the
    // person away from the run.
    mark_dirty();
    return true;
}

}  // namespace game::missions
