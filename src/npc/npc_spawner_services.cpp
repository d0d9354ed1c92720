// NPCSpawner: what it makes and lends for the rest of the game: ride and mission clients and
// their return to the crowd, the customers seated on the café terraces, a view filled at once
// for captures and measures, and the counts other areas read.

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/scene3d/camera3d.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_population.h"
#include "src/npc/npc_spawner.h"
#include "src/npc/plaza_walks.h"
#include "src/npc/sidewalk_network.h"
#include "src/rides/contracts/ride_passenger.h"

namespace game {

namespace {

// `npc` must not be null, since a reference whose body is gone also gives null and would match;
// `release_client` tests for it first.
bool owned_by(const std::vector<engine::ObjectRef<NPCBase>>& list, const NPCBase* npc) {
    return std::any_of(list.begin(), list.end(), [npc](const engine::ObjectRef<NPCBase>& r) { return r.get() == npc; });
}

// The state a released client is already leaving in, on its own.
bool leaving_on_its_own(const NPCBase& npc) {
    // An escape counts only when it has points to follow afterwards; otherwise `release_client`
    // clears it and looks for a sidewalk.
    if (npc.is_in_state("Stroll") || npc.is_in_state("Dead")) return true;
    return npc.is_in_state("Escape") && npc.escape.then && !npc.escape.then->pts.empty();
}

}  // namespace

// --- lending

NPCBase* NPCSpawner::spawn_client(glm::vec3 at, double yaw, uint64_t seed) {
    if (over_water(at)) return nullptr;
    // Lending never moves the ambient population's sequence: the client's draws come from its
    // own seed and the generator goes back to where it was.
    const engine::Rng saved = rng;
    // No return may come between here and the restore of `rng`, or the crowd's sequence would go
    // on from the client's seed. That is why an empty or unloaded profile is only noted in
    // `loaded` and refused after the restore.
    rng.seed(seed);
    const std::string quartier(NpcPopulation::quartier_at(at).id);
    const double hour = _hour();
    const bool rain = _raining();
    PedestrianProfile profile = _companion(quartier, hour, rain);
    // When nobody suits the present hour, the choice is made once more for a fixed hour, with the
    // same quarter and weather.
    if (profile.empty()) profile = _companion(quartier, CLIENT_FALLBACK_HOUR, rain);
    const bool loaded = !profile.empty() && scene_loaded(profile.scene);
    if (loaded) {
        profile = dress(profile, at, false);
        // Dressing may already have given a telephone, so it is taken out first: the client ends
        // up with exactly one.
        std::erase_if(profile.props, [](const auto& e) { return e.first == "telephone"; });
        profile.props.emplace_back("telephone", glm::vec4(1.0f));
    }
    const uint32_t own_seed = rng.next_u32();
    rng = saved;
    if (!loaded) return nullptr;
    NPCBase* npc = instance_seeded(profile.scene, at, own_seed, RidePassengerMarks::META_CLIENT);
    if (!npc) return nullptr;
    engine::Transform3D facing = npc->global_transform();
    facing.basis = engine::Transform3D::yaw_basis(static_cast<float>(yaw));
    npc->set_global_transform(facing);
    npc->configure(profile);
    npc->hold("ride");
    return npc;
}

void NPCSpawner::release_client(NPCBase* npc) {
    // A body already in `spawned` belongs to the crowd and is left alone, so its state and route
    // are not reset.
    if (!npc || npc->is_queued_for_deletion() || owned_by(spawned, npc)) return;
    if (npc->has_meta(RidePassengerMarks::META_CLIENT)) npc->remove_meta(RidePassengerMarks::META_CLIENT);
    RidePassengerMarks::restore_npc(npc);
    if (!leaving_on_its_own(*npc)) {
        npc->escape.clear();
        const SidewalkSpot spot = SidewalkNetwork::nearest(npc->global_position(), CLIENT_SIDEWALK);
        // The client is moved onto the sidewalk point found and its route starts there; with none
        // found it goes to Idle, which wanders without a route.
        if (!spot.empty()) {
            npc->set_global_position(spot.point);
            npc->start_route(spot.pts(), spot.index, 0);
            npc->route.line_id = spot.id();
        } else {
            npc->on_route = false;
            npc->change_state("Idle");
        }
    }
    own(*npc);
}

// --- terrace customers

bool NPCSpawner::customers_allowed() const { return !capture_ || capture_fill_ || live_capture_; }

NPCBase* NPCSpawner::spawn_seated(const engine::Transform3D& chair) {
    const glm::vec3 at = chair.origin;
    const PedestrianProfile profile = _companion(NpcPopulation::quartier_at(at).id, _hour(), _raining());
    if (profile.empty() || !scene_loaded(profile.scene)) return nullptr;
    const PedestrianProfile dressed = dress(profile, at, false);
    NPCBase* npc = instance(dressed.scene, at);
    if (!npc) return nullptr;
    npc->configure(dressed);
    npc->sit_at(chair);
    // Dead references are dropped at each arrival, so the list does not grow with customers who
    // have left. In between it may hold some, which `seated_count` skips.
    std::erase_if(seated_customers, [](const engine::ObjectRef<NPCBase>& r) { return !r.get() || r->is_queued_for_deletion(); });
    seated_customers.emplace_back(npc);
    return npc;
}

// --- filling at once

int NPCSpawner::populate(glm::vec3 center, int count, float r_min, float r_max, bool in_view, bool dense) {
    refresh_view();
    dense_ = dense;
    const size_t before = spawned.size();
    const auto placed = [&] { return static_cast<int>(spawned.size() - before); };
    // The rule numbers match `SpotRule`: 2 wants a spot in view, 1 takes it anywhere. A try may
    // place nobody, so tries are capped at `count * POPULATE_TRIES`; a count of zero or less tries
    // nothing.
    for (int k = 0; k < count * POPULATE_TRIES && placed() < count; ++k) _try_spawn_npc(center, in_view ? 2 : 1, r_min, r_max);
    if (in_view) {
        // What could not be placed in view is made up anywhere: 20 wanted and 14 placed leave 6 *
        // POPULATE_TRIES further tries. The total can still fall short, hence the returned count.
        const int tries = (count - placed()) * POPULATE_TRIES;
        for (int k = 0; k < tries && placed() < count; ++k) _try_spawn_npc(center, 1, r_min, r_max);
    }
    dense_ = false;
    return placed();
}

void NPCSpawner::apply_viewpoint(const engine::io::Json& /*viewpoint*/) {
    // The old crowd goes even when nothing replaces it: without a fill or a live capture the
    // method ends on the next line.
    despawn_all();
    if (!capture_fill_ && !live_capture_) return;
    refresh_view();
    if (!view_.camera) return;
    const glm::vec3 center = view_.position;
    PlazaWalks::update_around(center, true, plaza_space());
    if (live_capture_) {
        // A live capture places nobody at once: it restarts the warm-up from this centre and skips
        // the filling below.
        _warmup = WARMUP;
        _last_center = center;
        return;
    }
    const int wanted = NpcPopulation::target_count(NpcPopulation::affluence_at(center), _hour(), _raining(), cap());
    const int placed = populate(center, wanted, 4.0f, 60.0f);
    engine::log::report(engine::format("NPCSpawner: %d passants posés (voulus %d) autour du point de vue, %d dans le champ "
                                       "(promenades des places : %.1f ms)",
                                       placed, wanted, count_in_view(view_.camera), PlazaWalks::last_update_ms()));
}

// --- counts

int NPCSpawner::seated_count() const {
    return static_cast<int>(std::count_if(seated_customers.begin(), seated_customers.end(), [](const engine::ObjectRef<NPCBase>& r) {
        const NPCBase* npc = r.get();
        return npc && !npc->is_queued_for_deletion();
    }));
}

int NPCSpawner::count_seated_in_view(const engine::Camera3D* camera) const { return count_seen(seated_customers, camera); }

}  // namespace game
