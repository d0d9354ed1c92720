/*
 * Splits each pass of the main loop into update, deferred, draw, rest and physics, and shares the
 * script time among tagged branches of the scene tree. Hooks store time stamps as the pass runs:
 * marks where branches begin, the end of the update, the start and end of the drawing, and the
 * physics ticks. close(), called when the next pass starts, turns them into milliseconds, empties
 * the accumulators and makes its own time the start of the new update. Tags are indexes into
 * keys_, and a periodic scan of the tree hands them out.
 */
#include "src/temps/frame_timeline.h"

#include <algorithm>
#include <numeric>

#include "engine/core/format.h"
#include "engine/core/object.h"
#include "engine/os/clock.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"

namespace game {

namespace {

constexpr const char* MAIN_NAME = "Main";
constexpr const char* MAP_NAME = "Map";
constexpr const char* FRAME_PERF_NAME = "FramePerf";

double ms_of(int64_t usec) { return static_cast<double>(usec) / 1000.0; }

}  // namespace

FrameTimeline::FrameTimeline() : engine::Node(std::string(NODE_NAME)) {
    update_marks_.reserve(MARK_CAPACITY);
    key_.reserve(256);
    tick_marks_.reserve(MARK_CAPACITY);
    grow_branches();
}

FrameTimeline::~FrameTimeline() = default;

void FrameTimeline::_enter_tree() {
    set_name(std::string(NODE_NAME));
    set_process_mode(engine::ProcessMode::always);
    // The ends of the update and of the tick are stamped in this node's own callbacks, so it has
    // to run after the other nodes; an update run after it would be counted as deferred time.
    set_process_priority(LAST_ORDER);
    set_process(true);
    set_physics_process(true);
    engine::SceneTree& t = *tree();
    t.set_update_watcher(this);
    tick_connection_ = t.physics_tick_started.connect(this, [this] { tick_started(engine::os::Clock::now_usec()); });
    if (engine::render::RenderServer* server = engine::World3D::current().render) {
        pre_draw_connection_ = server->frame_pre_draw.connect(this, [this] { draw_started(engine::os::Clock::now_usec()); });
        post_draw_connection_ = server->frame_post_draw.connect(this, [this] { draw_ended(engine::os::Clock::now_usec()); });
    }
    // Makes the first update place the markers at once instead of waiting for a full SCAN_EVERY
    // countdown.
    scan_countdown_ = 1;
    last_objects_ = static_cast<int64_t>(engine::Object::live_count());
}

void FrameTimeline::_exit_tree() {
    engine::SceneTree& t = *tree();
    // Another watcher may have taken the place since; it must stay.
    if (t.update_watcher() == this) t.set_update_watcher(nullptr);
    t.physics_tick_started.disconnect(tick_connection_);
    if (engine::render::RenderServer* server = engine::World3D::current().render) {
        server->frame_pre_draw.disconnect(pre_draw_connection_);
        server->frame_post_draw.disconnect(post_draw_connection_);
    }
    // The branches go back to untagged.
    for (auto& [key, branch] : placed_) {
        // A node that is gone, or that now carries another tag, is left alone.
        if (engine::Node* node = branch.node.get(); node && node->branch_tag() == branch.tag) node->set_branch_tag(0);
    }
    placed_.clear();
}

// --- hooks

void FrameTimeline::branch_begins(uint16_t tag, bool physics) { mark(tag, physics, engine::os::Clock::now_usec()); }

void FrameTimeline::mark(uint16_t tag, bool physics, int64_t t) {
    (physics ? tick_marks_ : update_marks_).push_back(Mark{t, tag});
}

void FrameTimeline::tick_started(int64_t t) {
    // Several ticks can run in one frame: first_tick_ keeps the first, where the physics segment
    // begins, while tick_start_ follows the current one.
    if (first_tick_ < 0) first_tick_ = t;
    tick_start_ = t;
    tick_marks_.clear();
    const engine::physics::PhysicsWorld* world = engine::World3D::current().physics;
    // Kept so that _physics_process() can tell whether the world stepped during this tick.
    steps_at_tick_ = world ? world->step_count() : 0;
}

void FrameTimeline::tick_ended(int64_t e, int64_t engine_usec) {
    if (tick_start_ >= 0) {
        // Our world steps at the start of the tick, before the nodes' physics updates: the
        // tick's time less that step is the scripts'.
        physics_engine_usec_ += engine_usec;
        // A tick of 5 ms with a step of 2 ms leaves 3 ms to the scripts. The floor at zero covers
        // a step time larger than the measured tick.
        physics_script_usec_ += std::max<int64_t>(e - tick_start_ - engine_usec, 0);
    }
    // Added up tick by tick, because the marks are emptied for the next tick while the sums must
    // last until close().
    add_marks(tick_marks_, e, physics_branch_ms_);
    tick_marks_.clear();
    tick_start_ = -1;
}

void FrameTimeline::update_ended(int64_t t) {
    update_end_ = t;
    // The scan comes after the end of the update is stamped, so its cost falls outside the update
    // segment.
    if (--scan_countdown_ <= 0) {
        scan_countdown_ = SCAN_EVERY;
        place_markers();
    }
}

void FrameTimeline::_process(double /*delta*/) { update_ended(engine::os::Clock::now_usec()); }

void FrameTimeline::_physics_process(double /*delta*/) {
    const engine::physics::PhysicsWorld* world = engine::World3D::current().physics;
    const bool stepped = world && world->step_count() != steps_at_tick_;
    // With an unchanged step count the last step belongs to an earlier tick, and its time must not
    // be counted again.
    tick_ended(engine::os::Clock::now_usec(), stepped ? world->last_step_usec() : 0);
}

// A branch lasts from its mark to the next mark, or to `end` for the last one. Marks at 0 (tag 3),
// 400 (tag 0) and 1000 µs (tag 3) with end 1500 give tag 3 0.4 + 0.5 = 0.9 ms. Tag 0 collects
// nothing, but its mark still ends the branch before it.
void FrameTimeline::add_marks(const std::vector<Mark>& marks, int64_t end, std::vector<double>& into) const {
    for (size_t i = 0; i < marks.size(); ++i) {
        const Mark& m = marks[i];
        if (m.tag == 0 || m.tag >= into.size()) continue;
        const int64_t until = i + 1 < marks.size() ? marks[i + 1].t : end;
        into[m.tag] += ms_of(std::max<int64_t>(until - m.t, 0));
    }
}

// --- branches

uint16_t FrameTimeline::tag_of(std::string_view key) const {
    const auto it = placed_.find(key);
    return it == placed_.end() ? 0 : it->second.tag;
}

// These vectors are indexed by tag, so they must grow with keys_; close() also copies one into
// another and needs them equally long.
void FrameTimeline::grow_branches() {
    physics_branch_ms_.resize(keys_.size(), 0.0);
    result_.branches.resize(keys_.size(), 0.0);
    result_.physics_branches.resize(keys_.size(), 0.0);
}

void FrameTimeline::tag_branch(engine::Node& parent, engine::Node& child) {
    // The key is built in a kept buffer: a scan that finds nothing new allocates nothing.
    key_.assign(parent.name()).append("/").append(child.name());
    auto it = placed_.find(std::string_view(key_));
    if (it != placed_.end()) {
        engine::Node* node = it->second.node.get();
        // A live branch keeps its tag; one whose node went (or lost its tag) is tagged again.
        if (node && node->branch_tag() == it->second.tag) return;
    } else {
        // Tags have 16 bits: after 65535 the next one would wrap to 0, which means untagged, so
        // further branches are left without a tag.
        if (keys_.size() > UINT16_MAX) return;
        const auto tag = static_cast<uint16_t>(keys_.size());
        keys_.push_back(key_);
        grow_branches();
        it = placed_.emplace(key_, Branch{tag, {}}).first;
    }
    // A new node under a known key takes over the old tag, so its time goes on adding to the same
    // branch.
    it->second.node = engine::ObjectRef<engine::Node>(&child);
    child.set_branch_tag(it->second.tag);
}

void FrameTimeline::place_markers() {
    if (!is_inside_tree()) return;
    engine::Node* root = tree()->root();
    std::array<engine::Node*, 3> parents{root, root->find_child(MAIN_NAME), nullptr};
    if (engine::Node* main = parents[1]) {
        engine::Node* map = tree()->registered(MAP_NAME);
        // The map's parent is scanned as well when it lies below Main; if it is Main itself,
        // adding it would scan the same children twice.
        if (map && map->parent() && map->parent() != main && main->is_ancestor_of(map)) parents[2] = map->parent();
    }
    for (engine::Node* parent : parents) {
        if (!parent) continue;
        for (size_t i = 0; i < parent->child_count(); ++i) {
            engine::Node* child = parent->child(i);
            if (child == this || child->name() == FRAME_PERF_NAME) continue;
            // A parent that is scanned itself gets no tag here; its children are tagged instead.
            if (std::find(parents.begin(), parents.end(), child) != parents.end()) continue;
            tag_branch(*parent, *child);
        }
    }
}

// --- close

const FrameSegments& FrameTimeline::close(int64_t now) {
    const auto objects = static_cast<int64_t>(engine::Object::live_count());
    result_.measured = false;
    // An update end older than the start means that no update was stamped in this pass; it stays
    // unmeasured, but the accumulators are still emptied below.
    if (update_start_ >= 0 && update_end_ >= update_start_) {
        // The draw stamps are not cleared between passes, so one older than the step before it is
        // stale and its segment shrinks to zero. With an update from 0 to 10 ms, drawing from 12
        // to 20, a first tick at 25 and now at 30, the segments are 10, 2, 8, 5 and 5 ms, which
        // add up to the whole 30.
        const int64_t draw_start = draw_start_ >= update_end_ ? draw_start_ : update_end_;
        const int64_t draw_end = draw_end_ >= draw_start ? draw_end_ : draw_start;
        const int64_t physics_start = first_tick_ >= draw_end ? first_tick_ : now;
        result_.measured = true;
        result_.segments[UPDATE] = ms_of(update_end_ - update_start_);
        result_.segments[DEFERRED] = ms_of(draw_start - update_end_);
        result_.segments[DRAW] = ms_of(draw_end - draw_start);
        result_.segments[REST] = ms_of(std::max<int64_t>(physics_start - draw_end, 0));
        result_.segments[PHYSICS] = ms_of(std::max<int64_t>(now - physics_start, 0));
        result_.objects = static_cast<int>(objects - last_objects_);
        const engine::physics::PhysicsWorld* world = engine::World3D::current().physics;
        result_.active_bodies = world ? world->active_body_count() : 0;
        result_.pairs = world ? world->collision_pair_count() : 0;
        std::fill(result_.branches.begin(), result_.branches.end(), 0.0);
        add_marks(update_marks_, update_end_, result_.branches);
        result_.physics_scripts = ms_of(physics_script_usec_);
        result_.physics_engine = ms_of(physics_engine_usec_);
        std::copy(physics_branch_ms_.begin(), physics_branch_ms_.end(), result_.physics_branches.begin());
    }
    // Done for an unmeasured pass too, or its marks and sums would run into the next one.
    update_marks_.clear();
    physics_script_usec_ = 0;
    physics_engine_usec_ = 0;
    std::fill(physics_branch_ms_.begin(), physics_branch_ms_.end(), 0.0);
    last_objects_ = objects;
    update_start_ = now;
    first_tick_ = -1;
    // The same object is refilled by the next close(), so a caller that keeps the figures must
    // copy them.
    return result_;
}

// --- text

std::string FrameTimeline::top_branches(std::span<const double> ms, std::span<const std::string> keys, int n) {
    std::vector<size_t> order;
    // Index 0 stands for untagged time and is skipped. Stopping at the shorter list lets sums made
    // before the newest keys be read with the current ones.
    for (size_t i = 1; i < ms.size() && i < keys.size(); ++i) {
        if (ms[i] > 0.0) order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(), [&ms](size_t a, size_t b) { return ms[a] > ms[b]; });
    // A negative n keeps the whole list.
    if (n >= 0 && order.size() > static_cast<size_t>(n)) order.resize(static_cast<size_t>(n));
    std::string out;
    for (size_t i : order) {
        if (!out.empty()) out += ", ";
        out += engine::format("%s %.1f", keys[i].c_str(), ms[i]);
    }
    return out;
}

std::string FrameTimeline::describe(const FrameSegments& seg, std::span<const std::string> keys) {
    // close() leaves the former figures in place when it measures nothing, so they must not be
    // printed.
    if (!seg.measured) return "";
    std::string segments;
    for (size_t i = 0; i < SEGMENTS.size(); ++i) {
        if (i > 0) segments += ", ";
        segments += engine::format("%s %.1f", std::string(SEGMENTS[i]).c_str(), seg.segments[i]);
    }
    return engine::format("%s ; objets %+d, corps actifs %d, paires %d ; branches : %s ; physique : scripts %.1f (%s), moteur %.1f",
                          segments.c_str(), seg.objects, seg.active_bodies, seg.pairs,
                          top_branches(seg.branches, keys).c_str(), seg.physics_scripts,
                          top_branches(seg.physics_branches, keys, 3).c_str(), seg.physics_engine);
}

}  // namespace game
