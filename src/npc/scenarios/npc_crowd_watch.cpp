/*
 * Measures how the crowd behaves in front of one camera for a set time, then turns the figures
 * into report lines and a CSV journal. _watch calls begin, then tick after each physics frame,
 * then end, which closes the probes and averages the sums. In a tick, observe fills the lists for
 * each pedestrian, and tick then compares them with those of the tick before to find overlaps and
 * disappearances. Results gather in the caller's Watch, which the report and journal functions
 * read afterwards. The lists searched by bisection must stay sorted between ticks.
 */
#include "src/npc/scenarios/npc_crowd_watch.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/anim/animation_player.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/atomic_file.h"
#include "engine/io/file_system.h"
#include "engine/os/machine.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/skeleton3d.h"
#include "engine/scene3d/world3d.h"
#include "src/essais/scenario_launcher.h"
#include "src/npc/npc_avoidance.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_body_view.h"
#include "src/npc/npc_camera_view.h"
#include "src/npc/npc_fade.h"
#include "src/npc/npc_keep_clear.h"
#include "src/player/contracts/player_character.h"
#include "src/services/settings_manager.h"
#include "src/socle/captures_folder.h"
#include "src/systems/surface_height.h"

namespace game {

namespace {

constexpr double TIME_SLACK = 1e-9;  // s: 1/60 s steps do not add up to a tenth exactly
constexpr size_t ROOM = 256;         // pedestrians a tick's lists keep room for

glm::vec2 flat(glm::vec3 p) { return {p.x, p.z}; }

bool moving_state(std::string_view state) {
    return std::find(NpcCrowdWatch::MOVING_STATES.begin(), NpcCrowdWatch::MOVING_STATES.end(), state) != NpcCrowdWatch::MOVING_STATES.end();
}

// The world position of a skeleton bone; `fallback` when the skeleton lacks it.
glm::vec3 bone_position(const engine::Skeleton3D& skeleton, std::string_view bone, glm::vec3 fallback) {
    const int i = skeleton.find_bone(bone);
    if (i < 0) return fallback;
    return skeleton.global_transform().xform(skeleton.bone_global_pose(i).origin);
}

template <class V>
bool sorted_has(const std::vector<V>& sorted, const V& v) {
    // Bisection: the answer means nothing unless the list was sorted with the same order.
    return std::binary_search(sorted.begin(), sorted.end(), v);
}

// Compares the identifiers only, so a search can use a key with a blank Seen beside it.
bool by_id(const std::pair<int64_t, NpcCrowdWatch::Seen>& a, const std::pair<int64_t, NpcCrowdWatch::Seen>& b) { return a.first < b.first; }

// An empty list gives 0.0, so the report prints zero when no gap was measured. The index is held
// to the last element.
double gap_at(const std::vector<double>& sorted, size_t i) { return sorted.empty() ? 0.0 : sorted[std::min(i, sorted.size() - 1)]; }

}  // namespace

NpcCrowdWatch::NpcCrowdWatch(engine::SceneTree& tree, const engine::Camera3D& cam, Watch& w, const engine::Node3D* player)
    : tree_(tree), cam_(cam), w_(w), player_(const_cast<engine::Node3D*>(player)) {
    // Room is made up front so that ordinary ticks need not allocate. The lists that tick swaps,
    // such as w_.seen and seen_now_, trade buffers, hence both sides are reserved.
    present_.reserve(ROOM);
    present_before_.reserve(ROOM);
    seen_now_.reserve(ROOM);
    w_.seen.reserve(ROOM);
    points_.reserve(ROOM);
    radii_.reserve(ROOM);
    ids_.reserve(ROOM);
    seen_in_view_.reserve(ROOM);
    pairs_.reserve(ROOM);
    keys_now_.reserve(ROOM);
    w_.pairs_now.reserve(ROOM);
    phases_.reserve(ROOM);
    touched_.reserve(MOST_COLLIDERS);
    w_.obstacles_now.reserve(ROOM);
}

void NpcCrowdWatch::begin() {
    space_ = engine::World3D::current().physics;
    dt_ = tree_.physics_step() > 0.0 ? tree_.physics_step() : 1.0 / 60.0;
    ticks_ = 0;
    next_journal_ = 0.0;
    // The first tick has no earlier one to compare with; without this mark everyone present would
    // count as having just appeared.
    first_ = true;
    present_before_.clear();
    start_ticks_ = tree_.physics_tick_count();
    physics_sum_ = fps_sum_ = 0.0;
    // 20 s at ten lines a second for a street's worth of near pedestrians.
    w_.journal.reserve(w_.journal.size() + 8192);
    w_.ground_gaps.reserve(w_.ground_gaps.size() + 8192);
    // This counter and its switch are static, shared by all bodies: the cost is zeroed here and
    // read in end, so two watches running together would mix their figures.
    NpcBodyView::cost_usec = 0.0;
    NpcBodyView::measure = true;
}

bool NpcCrowdWatch::present_before(int64_t id) const { return sorted_has(present_before_, id); }

bool NpcCrowdWatch::clear_sight(glm::vec3 point) const {
    // With no physics world nothing can hide a point, and it counts as visible.
    if (!space_) return true;
    engine::physics::RayQuery ray;
    ray.from = eye_;
    ray.to = point + glm::vec3(0.0f, SIGHT_RISE, 0.0f);
    // Only layer 1 can block the view; bodies on other layers do not hide a pedestrian.
    ray.filter.mask = engine::physics::layer_bit(1);
    return !space_->cast_ray(ray).has_value();
}

void NpcCrowdWatch::appearance_test(const NPCBase& npc, bool in_view, double d) {
    // Someone who appears off screen, far off or behind a wall is not noticed. The ray comes last,
    // after the cheaper tests.
    if (!in_view || d > APPEAR_RANGE || !clear_sight(npc.global_position())) return;
    const auto* fade = dynamic_cast<const NpcFade*>(npc.find_child("Fondu"));
    // A pedestrian without this child, or already nearly opaque, counts as a sharp appearance.
    const bool fading = fade && 1.0 - fade->opacity() > FADING;
    (fading ? w_.appear_fade : w_.appear_sharp) += 1;
    w_.appeared.push_back(engine::format("%s à %.0f m (%s)", npc.name().c_str(), d, fading ? "fondu" : "net"));
}

std::string NpcCrowdWatch::kind_of(const engine::Node* collider) {
    const engine::Node* n = collider;
    // The collider is often a part below the vehicle's own node, so its ancestors are searched,
    // KIND_DEPTH nodes at most. On each node the tram and bus groups are tried first: a bus that
    // is also in "vehicles" is counted as "tram".
    for (int depth = 0; n && depth < KIND_DEPTH; ++depth, n = n->parent()) {
        if (n->is_in_group("trams") || n->is_in_group("buses") || n->is_in_group("bus_vehicles")) return "tram";
        if (n->is_in_group("vehicles") || n->is_in_group("traffic_cars")) return "voiture";
    }
    const engine::Node* parent = collider ? collider->parent() : nullptr;
    // Scenery is named by its parent and itself, so the report can tell which object was hit.
    return "décor " + (parent ? parent->name() : std::string()) + "/" + (collider ? collider->name() : std::string());
}

bool NpcCrowdWatch::has_seen(const Watch& w, int64_t id) {
    // Relies on tick leaving w.seen sorted by identifier.
    return std::binary_search(w.seen.begin(), w.seen.end(), std::make_pair(id, Seen{}), by_id);
}

// Counts a contact when it begins. While it lasts, its key stays in obstacles_now and later checks
// skip it; once over, touching the same collider again adds to obstacle_kinds but reuses the same
// entry in obstacle_hits.
void NpcCrowdWatch::obstacle_test(const NPCBase& npc, int64_t id, glm::vec3 p, bool crossing) {
    if (!space_) return;
    engine::physics::OverlapQuery q;
    q.shape = engine::physics::QueryShape::sphere(CHEST);
    q.pose.position = p + glm::vec3(0.0f, CHEST_Y, 0.0f);
    // The pedestrians' layer is left out, as meetings between them are counted as pairs in tick.
    q.filter.mask = engine::physics::ALL_LAYERS & ~NPCBase::LAYER;
    const int n = space_->overlap(q, hits_);
    touched_.clear();
    for (int i = 0; i < n; ++i) {
        const uint64_t collider_id = hits_[static_cast<size_t>(i)].user_data;
        // Hits carry an object identifier, looked up here because the node may no longer exist.
        // The player, the pedestrian itself and other pedestrians are passed over.
        const auto* node = dynamic_cast<const engine::Node*>(engine::Object::from_id(collider_id));
        if (!node || node == &npc || node->is_in_group(PlayerCharacter::GROUP) || dynamic_cast<const NPCBase*>(node)) continue;
        const PairKey key{id, static_cast<int64_t>(collider_id)};
        // One collider may be reported more than once by the same query.
        if (std::find(touched_.begin(), touched_.end(), key) != touched_.end()) continue;
        touched_.push_back(key);
        if (std::find(w_.obstacles_now.begin(), w_.obstacles_now.end(), key) != w_.obstacles_now.end()) continue;
        std::string kind = kind_of(node);
        if (crossing && (kind == "voiture" || kind == "tram")) ++w_.crossing_near_car;
        auto seen_kind = std::find_if(w_.obstacle_kinds.begin(), w_.obstacle_kinds.end(), [&](const auto& e) { return e.first == kind; });
        if (seen_kind == w_.obstacle_kinds.end()) {
            w_.obstacle_kinds.emplace_back(kind, 1);
        } else {
            ++seen_kind->second;
        }
        w_.obstacle_hits[key] = std::move(kind);
    }
    // The contacts of this pedestrian not touched now are over.
    std::erase_if(w_.obstacles_now,
                  [&](const PairKey& k) { return k.first == id && std::find(touched_.begin(), touched_.end(), k) == touched_.end(); });
    // Added only after the loop above has compared against the earlier contacts, so a new contact
    // is seen as new exactly once.
    for (const PairKey& k : touched_) {
        if (std::find(w_.obstacles_now.begin(), w_.obstacles_now.end(), k) == w_.obstacles_now.end()) w_.obstacles_now.push_back(k);
    }
}

void NpcCrowdWatch::observe(NPCBase& npc) {
    if (npc.seated || npc.is_queued_for_deletion()) return;
    const int64_t id = static_cast<int64_t>(npc.instance_id());
    // The displayed body is measured when there is one, since it can differ from the physics node
    // and is what the camera shows.
    const engine::Node3D* body = npc.visual ? static_cast<const engine::Node3D*>(npc.visual) : &npc;
    const glm::vec3 p = body->global_position();
    const double yaw = body->global_transform().yaw();
    const double d = glm::length(p - eye_);
    const bool in_view = npc_in_view(cam_, p + glm::vec3(0.0f, VIEW_RISE, 0.0f));
    // Noted before the distance test, so that someone walking in from beyond RANGE is already
    // known and does not count as an appearance.
    present_.push_back(id);
    if (!first_ && !present_before(id)) appearance_test(npc, in_view, d);
    if (d > RANGE) return;
    // Noted before the Dead test, so a body killed within range is still known to the
    // disappearance check.
    seen_now_.emplace_back(id, Seen{p, in_view, d});
    const std::string_view state = npc.current_state();
    if (state == "Dead") return;
    // One entry per pedestrian, rewritten while it stands there, so the report shows the last
    // reason and counts people, not ticks.
    if ((state == "Wait" || state == "Idle") && NpcKeepClear::blocked(p, LANE_AUDIT)) {
        std::string& lane = w_.on_lane[id];
        lane.assign(npc.name());
        lane += ' ';
        lane += npc.wait_reason();
    }
    // These four lists grow together: index i is the same pedestrian in each, and the overlap
    // pairs are read back through those indexes.
    points_.push_back(flat(p));
    radii_.push_back(npc.avoidance ? npc.avoidance->r : NpcAvoidance::RADIUS);
    ids_.push_back(id);
    seen_in_view_.push_back(in_view ? 1 : 0);

    // Crossing a road is measured apart from ordinary walking, in its own set of probes. The
    // pedestrian's probe in the other set is paused, as it gets no samples meanwhile.
    const bool crossing = npc.route.cross_to.has_value() && state == "Stroll";
    auto& probes = crossing ? w_.crossing_probes : w_.probes;
    auto& other = crossing ? w_.probes : w_.crossing_probes;
    if (auto it = other.find(id); it != other.end()) it->second.pause();
    // The foot measures need a skeleton at tier 0. Waits, contacts and journal rows below are
    // therefore taken from such bodies only.
    if (npc.tier() != 0 || !npc.skeleton) {
        if (auto it = probes.find(id); it != probes.end()) it->second.pause();
        return;
    }
    auto [it, made] = probes.try_emplace(id);
    NpcMotionProbe& probe = it->second;
    if (made) probe.label = npc.name() + " " + npc.behaviour;
    const glm::vec3 left = bone_position(*npc.skeleton, FEET[0], npc.global_position());
    const glm::vec3 right = bone_position(*npc.skeleton, FEET[1], npc.global_position());
    // Kept from before the sample, so the description below is rewritten only when this very tick
    // sets a new record; it then tells the state in which the sharpest turn took place.
    const double noted = probe.turn_max;
    probe.sample(w_.time, p, yaw, left, right, moving_state(state));
    if (probe.turn_max > noted && probe.turn_max > w_.turn_worst) {
        w_.turn_worst = probe.turn_max;
        const std::string debug = npc.visual ? npc.visual->debug_state() : std::string();
        w_.turn_state = engine::format("%.*s %.*s ; %s", static_cast<int>(state.size()), state.data(),
                                       static_cast<int>(npc.wait_reason().size()), npc.wait_reason().data(), debug.c_str());
    }
    if (state == "Wait") {
        const std::string_view reason = npc.wait_reason();
        auto wait = std::find_if(w_.waits.begin(), w_.waits.end(), [&](const auto& e) { return e.first == reason; });
        if (wait == w_.waits.end()) {
            // Waiting time adds up by ticks: 90 ticks of 1/60 s make 1.5 s for that reason.
            w_.waits.emplace_back(std::string(reason), dt_);
        } else {
            wait->second += dt_;
        }
    }
    if (npc.current_animation() == "npc/walking" && npc.anim_player) {
        // The position in the clip as a fraction from 0 to 1; the floor wraps a looped position,
        // 1.3 becoming 0.3. The least length of 0.01 s avoids dividing by zero.
        const double phase = npc.anim_player->current_animation_position() / std::max(npc.anim_player->current_animation_length(), 0.01);
        phases_.push_back(phase - std::floor(phase));
    }
    // Spreads the costly queries: each pedestrian is checked on one tick in OBSTACLE_EVERY, picked
    // by its identifier, so they do not all fall on the same tick.
    if (ticks_ % OBSTACLE_EVERY == id % OBSTACLE_EVERY) {
        obstacle_test(npc, id, p, crossing);
        // The lower foot is taken as the one bearing the weight.
        const glm::vec3 foot = left.y < right.y ? left : right;
        const glm::dvec2 xz(foot.x, foot.z);
        // Without a loaded surface there is no height to compare with, and the sample is left out.
        if (SurfaceHeight::is_loaded(xz)) w_.ground_gaps.push_back(foot.y - SurfaceHeight::at_or_below(xz, foot.y + ANKLE_RISE, 0.0));
    }
    if (journal_now_) {
        std::string_view clip = npc.current_animation();
        // Keeps what follows the last slash: "npc/walking" becomes "walking".
        if (const size_t slash = clip.rfind('/'); slash != std::string_view::npos) clip.remove_prefix(slash + 1);
        JournalRow& row = w_.journal.emplace_back();
        row.t = w_.time;
        // The last five digits only, for a short column: 1234567 is written 34567.
        row.id = id % 100000;
        row.x = p.x;
        row.z = p.z;
        row.cap = yaw * 180.0 / std::numbers::pi;
        row.etat.assign(state);
        row.animation.assign(clip);
        row.palier = npc.tier();
    }
}

void NpcCrowdWatch::tick() {
    w_.time += dt_;
    ++ticks_;
    physics_sum_ += tree_.last_physics_tick_ms();
    fps_sum_ += tree_.real_delta() > 0.0 ? 1.0 / tree_.real_delta() : 0.0;
    // Read once, before the observations, so that distances and sight rays of the tick share one
    // viewpoint.
    eye_ = cam_.global_position();
    journal_now_ = w_.time >= next_journal_ - TIME_SLACK;
    present_.clear();
    seen_now_.clear();
    points_.clear();
    radii_.clear();
    ids_.clear();
    seen_in_view_.clear();
    phases_.clear();

    tree_.for_each_in_group<NPCBase>(NPCBase::GROUP, [this](NPCBase& npc) { observe(npc); });
    // Moved on by a fixed step, not from the current time, so that small delays do not add up. It
    // comes after observe has run for everyone, as they all share the same mark.
    if (journal_now_) next_journal_ += JOURNAL_STEP;

    if (player_ && player_->is_inside_tree()) {
        // The player joins the overlap lists last and is flagged as in view, so a pedestrian
        // walking through them counts wherever the camera looks.
        points_.push_back(flat(player_->global_position()));
        radii_.push_back(NpcAvoidance::RADIUS_PLAYER);
        ids_.push_back(PLAYER_ID);
        seen_in_view_.push_back(1);
    }
    NpcMotionProbe::overlaps(points_, radii_, OVERLAP_SHARE, pairs_);
    keys_now_.clear();
    for (const std::array<int, 2>& pr : pairs_) {
        // Out of view the crowd moves without avoidance, as nobody sees it: two bodies meeting
        // there are no fault. A pair counts when one of them at least is in view.
        if (!seen_in_view_[static_cast<size_t>(pr[0])] && !seen_in_view_[static_cast<size_t>(pr[1])]) continue;
        const int64_t a = ids_[static_cast<size_t>(pr[0])], b = ids_[static_cast<size_t>(pr[1])];
        // The smaller identifier goes first, so that 7 with 3 and 3 with 7 give one key.
        keys_now_.emplace_back(std::min(a, b), std::max(a, b));
    }
    std::sort(keys_now_.begin(), keys_now_.end());
    for (const PairKey& k : keys_now_) {
        // Counted when the overlap begins: a pair already overlapping on the tick before adds
        // nothing.
        if (!sorted_has(w_.pairs_now, k)) ++w_.pair_hits[k];
    }
    w_.pairs_now.swap(keys_now_);

    // Too few walkers would make the share meaningless. The sum and the number of samples are kept
    // apart and divided in the report.
    if (static_cast<int>(phases_.size()) >= PHASE_LEAST && ticks_ % PHASE_EVERY == 0) {
        w_.phase_sync += NpcMotionProbe::phase_sync(phases_, 0.05);
        ++w_.phase_n;
    }

    std::sort(seen_now_.begin(), seen_now_.end(), by_id);
    if (!first_) {
        for (const auto& [id, s] : w_.seen) {
            // Absence from the list is not enough: the pedestrian may have sat down or left the
            // range. Only one whose object is gone, or about to be, goes on to the count.
            if (std::binary_search(seen_now_.begin(), seen_now_.end(), std::make_pair(id, Seen{}), by_id)) continue;
            const auto* node = dynamic_cast<const engine::Node*>(engine::Object::from_id(static_cast<engine::ObjectId>(id)));
            const bool gone = !node || node->is_queued_for_deletion();
            // Judged from its last known position, which must have been in view. The metre of
            // margin leaves out those at the edge of the range.
            if (gone && s.in_view && s.d < RANGE - 1.0 && clear_sight(s.p)) ++w_.vanish;
        }
    }
    // Swapped after the loop, which still needed the list of the tick before.
    w_.seen.swap(seen_now_);
    std::sort(present_.begin(), present_.end());
    present_before_.swap(present_);
    first_ = false;
}

void NpcCrowdWatch::end() {
    for (auto& [id, probe] : w_.probes) probe.finish();
    for (auto& [id, probe] : w_.crossing_probes) probe.finish();
    NpcBodyView::measure = false;
    const double elapsed = static_cast<double>(tree_.physics_tick_count() - start_ticks_);
    // Divided by the tree's own tick count since begin, while the two averages below use the ticks
    // observed. The lower bound of 1 covers a watch that ended before its first tick.
    w_.follow_usec = NpcBodyView::cost_usec / std::max(elapsed, 1.0);
    w_.physics_ms = physics_sum_ / static_cast<double>(std::max<int64_t>(ticks_, 1));
    w_.fps = fps_sum_ / static_cast<double>(std::max<int64_t>(ticks_, 1));
}

engine::Task<void> NpcCrowdWatch::_watch(ScenarioLauncher& r, engine::ObjectRef<engine::Camera3D> cam, Watch& w, double seconds,
                                         engine::ObjectRef<engine::Node3D> player) {
    if (!cam || !r.tree()) co_return;
    NpcCrowdWatch watcher(*r.tree(), *cam.get(), w, player.get());
    watcher.begin();
    // w.time is not reset by begin, so a Watch already at 20 s and given 30 runs for 10 s more.
    while (w.time < seconds - TIME_SLACK) {
        co_await engine::physics_frame();
        // Without its camera the watch has nothing to look from: it ends with what it has.
        if (!cam || !r.tree()) break;
        watcher.tick();
        if (watcher.ticks_ % PROGRESS_EVERY == 0) r._progress(engine::format("pnj_deplacements %s %.0f s", w.site.c_str(), w.time));
    }
    watcher.end();
}

std::vector<std::string> NpcCrowdWatch::report_lines(const Watch& w, std::string_view nom_view, std::string_view driver,
                                                     std::string_view quality) {
    const std::string nom(nom_view);
    std::vector<const NpcMotionProbe*> walk, cross;
    for (const auto& [id, p] : w.probes) walk.push_back(&p);
    for (const auto& [id, p] : w.crossing_probes) cross.push_back(&p);
    const NpcMotionTotals t = NpcMotionProbe::total(walk);
    // Floored so that an empty watch does not divide by zero. After 20 s this is 0.33, and 4 pairs
    // read as 12 per minute.
    const double minutes = std::max(w.time / 60.0, 0.01);
    std::vector<std::string> lines;
    lines.push_back(
        engine::format("PNJ_DEPLACEMENTS %s : %d passants suivis (%d à portée), "
                       "%.0f m, vitesse %.2f m/s (écart type %.2f)",
                       nom.c_str(), t.passants, static_cast<int>(w.seen.size()), t.distance, t.vitesse, t.vitesse_ecart));
    lines.push_back(engine::format(
        "PNJ_DEPLACEMENTS %s : glissement des pieds %.0f %% (vers l'avant %+.0f "
        "%%) ; rotation max %.0f °/s, %.1f s au-dessus de %d °/s ; "
        "tremblements du cap %d ; à-coups %d (max %.1f m/s²) ; demi-tours sur "
        "place %d ; à reculons %.1f s ; blocage max %.1f s",
        nom.c_str(), t.glissement * 100.0, t.glissement_avant * 100.0, t.rotation_max, t.rotation_exces_s,
        static_cast<int>(NpcMotionProbe::TURN_MAX), t.tremblements, t.a_coups, t.a_coup_max, t.demi_tours, t.reculons_s, t.blocage_max));
    if (!cross.empty()) {
        const NpcMotionTotals c = NpcMotionProbe::total(cross);
        lines.push_back(
            engine::format("PNJ_DEPLACEMENTS %s, traversées : %d passants, %.0f m, glissement "
                           "%.0f %%, rotation max %.0f °/s, à-coups %d, véhicules touchés %d",
                           nom.c_str(), c.passants, c.distance, c.glissement * 100.0, c.rotation_max, c.a_coups, w.crossing_near_car));
    }
    std::string kinds;
    for (const auto& [kind, count] : w.obstacle_kinds)
        kinds += (kinds.empty() ? "" : ", ") + engine::format("%s × %d", kind.c_str(), count);
    // Sorted in a copy, as the watch is read-only here. The report takes the 5 %, 95 % and middle
    // values: with 200 samples, indexes 10, 190 and 100.
    std::vector<double> gaps = w.ground_gaps;
    std::sort(gaps.begin(), gaps.end());
    const size_t n = gaps.size();
    std::string waits = "{";
    // A length above 1 means an entry already follows the opening brace, so a comma is due.
    for (const auto& [reason, s] : w.waits) waits += (waits.size() > 1 ? ", " : "") + engine::format("\"%s\": %.1f", reason.c_str(), s);
    waits += "}";
    // The rates use the sizes of the maps, thus the number of different pairs and not of meetings:
    // two people who overlap three times count once.
    lines.push_back(engine::format(
        "PNJ_DEPLACEMENTS %s : passants qui se traversent %.1f/min ; obstacles "
        "traversés %.1f/min (%s) ; apparitions en vue %d nettes, %d en "
        "fondu ; disparitions en vue %d ; pas synchrones %.0f %% des paires (10 "
        "%% au hasard) ; cheville d'appui au-dessus du sol : %.2f à "
        "%.2f m (médiane %.2f) ; attentes (s) %s",
        nom.c_str(), static_cast<double>(w.pair_hits.size()) / minutes, static_cast<double>(w.obstacle_hits.size()) / minutes,
        kinds.c_str(), w.appear_sharp, w.appear_fade, w.vanish, 100.0 * w.phase_sync / std::max(w.phase_n, 1), gap_at(gaps, n / 20),
        gap_at(gaps, 19 * n / 20), gap_at(gaps, n / 2), waits.c_str()));
    lines.push_back(
        engine::format("PNJ_DEPLACEMENTS %s : rotation la plus vive dans l'état « %s » ; coût "
                       "du corps affiché %.0f µs par pas physique ; pas physique %.2f "
                       "ms ; %.1f i/s (%.*s, qualité %.*s)",
                       nom.c_str(), w.turn_state.c_str(), w.follow_usec, w.physics_ms, w.fps, static_cast<int>(driver.size()),
                       driver.data(), static_cast<int>(quality.size()), quality.data()));
    std::string lanes = "[";
    for (const auto& [id, text] : w.on_lane) lanes += (lanes.size() > 1 ? ", \"" : "\"") + text + "\"";
    lanes += "]";
    lines.push_back(
        engine::format("PNJ_DEPLACEMENTS %s : passants arrêtés sur une voie de bus ou de tram "
                       "%d %s",
                       nom.c_str(), static_cast<int>(w.on_lane.size()), lanes.c_str()));
    for (const std::string& a : w.appeared) lines.push_back(engine::format("PNJ_DEPLACEMENTS %s : apparition %s", nom.c_str(), a.c_str()));
    return lines;
}

void NpcCrowdWatch::_report(const Watch& w, std::string_view nom) {
    const SettingsManager* settings = SettingsManager::instance();
    // Without a settings manager the quality is given as "moyen".
    for (const std::string& line :
         report_lines(w, nom, engine::os::Machine::display_driver(), settings ? settings->graphics_quality : "moyen")) {
        engine::log::report("  ok: " + line);
    }
}

std::string NpcCrowdWatch::journal_text(std::span<const Watch* const> watches) {
    std::string text = JOURNAL_HEADER;
    text += '\n';
    // Rows stay in the order they were recorded, one watch after another; the site in the first
    // column tells them apart.
    for (const Watch* w : watches) {
        for (const JournalRow& row : w->journal) {
            text += engine::format("%s,%.2f,%lld,%.2f,%.2f,%.1f,%s,%s,%d\n", w->site.c_str(), row.t, static_cast<long long>(row.id),
                                   static_cast<double>(row.x), static_cast<double>(row.z), row.cap, row.etat.c_str(), row.animation.c_str(),
                                   row.palier);
        }
    }
    return text;
}

bool NpcCrowdWatch::_save_journal(std::span<const Watch* const> watches, std::string_view tag, const std::filesystem::path& folder) {
    const std::filesystem::path file =
        folder / engine::format("pnj_deplacements_journal_%.*s.csv", static_cast<int>(tag.size()), tag.data());
    // Both the reason of a failure and the sign that there was one; it stays null when the file
    // was written.
    const char* failed = nullptr;
    // The folder is made first because the write below is told not to create it. A failure of
    // either step ends in a warning and false, with no exception thrown here.
    if (!engine::io::make_dirs(folder)) {
        failed = "dossier impossible à créer";
    } else if (!engine::io::write_file_atomic(file, journal_text(watches), JOURNAL_CLASS, {.keep_backup = false, .make_parent = false})) {
        // The write's own warning above names the step that failed and why.
        failed = "écriture refusée";
    }
    if (!failed) return true;
    engine::log::warning(JOURNAL_CLASS, engine::format("journal %s non écrit (%s)", file.string().c_str(), failed));
    return false;
}

bool NpcCrowdWatch::_save_journal(std::span<const Watch* const> watches, std::string_view tag) {
    return _save_journal(watches, tag, CapturesFolder::path());
}

}  // namespace game
