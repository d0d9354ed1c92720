/*
 * At each process_frame signal, measures the frame that ran since the previous signal and files it
 * under the phase chosen when that frame began. Filing updates the phase's record: durations, time
 * lost to the tick cap, totals per label, sums over the long frames and a bounded list of the
 * worst ones. The reports read these records without changing them. Labelled work comes from
 * StartupProfile, whose collection is switched on when the node enters the tree and off when it
 * leaves, and the split of the loop comes from the FrameTimeline child, closed at the same
 * instant.
 */
#include "src/temps/frame_perf.h"

#include <algorithm>
#include <numeric>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/os/clock.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"
#include "src/socle/startup_profile.h"
#include "src/systems/contracts/bridges_progress.h"
#include "src/systems/contracts/landmarks_progress.h"
#include "src/systems/contracts/map_node.h"
#include "src/systems/tile_chunks.h"

namespace game {

namespace {

constexpr std::string_view PHASE_START = "démarrage";
constexpr std::string_view PHASE_AFTER_PLAYABLE = "après jouable";
constexpr std::string_view PHASE_BACKGROUND = "arrière-plan";
constexpr std::string_view PHASE_FREE = "libre";
constexpr size_t REPORTED_WORK_LABELS = 4;
constexpr int REPORTED_BRANCHES = 8;

// The value at fraction q of ascending values: the element at min(int(q × count), count − 1).
double at_fraction(const std::vector<float>& sorted, double q) {
    // For four values q = 0.5 gives index 2, the upper of the two middle ones. The vector must not
    // be empty, or size() - 1 would wrap around; summary() returns before that can happen.
    const auto index = std::min(static_cast<size_t>(q * static_cast<double>(sorted.size())), sorted.size() - 1);
    return sorted[index];
}

// The bridges and the landmarks of the built area are all made (each counts as done when the
// world has none).
bool world_extras_seen(const engine::SceneTree& tree) {
    const auto* bridges = dynamic_cast<const BridgesProgress*>(tree.registered(BridgesProgress::NODE_NAME));
    const auto* landmarks = dynamic_cast<const LandmarksProgress*>(tree.registered(LandmarksProgress::NODE_NAME));
    return (!bridges || bridges->all_built()) && (!landmarks || landmarks->all_placed());
}

void add_into(std::vector<double>& sums, const std::vector<double>& values) {
    // The list of branches grows during a run, so a later frame can bring more values than the
    // sums hold; the new places start at zero, as if the earlier frames had spent nothing there.
    if (sums.size() < values.size()) sums.resize(values.size(), 0.0);
    for (size_t i = 0; i < values.size(); ++i) sums[i] += values[i];
}

}  // namespace

bool FramePerf::requested(const engine::os::UserArgs& args) {
    if (args.has_flag(FLAG)) return true;
    constexpr std::string_view scenario = "--scenario=";
    for (const std::string& arg : args.all()) {
        if (!arg.starts_with(scenario)) continue;
        std::string_view list = std::string_view(arg).substr(scenario.size());
        while (true) {
            // Names are compared whole, between commas: "--scenario=a,streaming" tests "a", drops
            // it with its comma, then tests "streaming". Without a comma, substr(0, npos) takes
            // the rest of the list, so the last name is tested before the loop ends.
            const size_t comma = list.find(',');
            if (list.substr(0, comma) == STREAMING) return true;
            if (comma == std::string_view::npos) break;
            list.remove_prefix(comma + 1);
        }
    }
    return false;
}

bool FramePerf::requested() { return requested(engine::os::UserArgs::current()); }

FramePerf::FramePerf() : engine::Node(std::string(NODE_NAME)) { work_.reserve(64); }

FramePerf::~FramePerf() = default;

void FramePerf::_enter_tree() {
    set_name(std::string(NODE_NAME));
    set_process_mode(engine::ProcessMode::always);
    StartupProfile::set_collect_frames(true);
    StartupProfile::clear_frame_work();
    if (engine::render::RenderServer* server = engine::World3D::current().render) {
        server->viewport_set_measure_render_time(server->main_viewport(), true);
    }
    frame_connection_ = tree()->process_frame.connect(this, [this] { frame_start(engine::os::Clock::now_usec()); });
    // The child stays with this node when it leaves the tree, so entering again must not create a
    // second one.
    if (!timeline_) timeline_ = emplace_child<FrameTimeline>();
    // The time spent outside the tree is not a frame: with -1 the next frame_start() files nothing
    // and just sets the starting point.
    frame_start_ = -1;
}

void FramePerf::_exit_tree() {
    tree()->process_frame.disconnect(frame_connection_);
    StartupProfile::set_collect_frames(false);
}

// --- frames

void FramePerf::frame_start(int64_t now) {
    work_.clear();
    // Read before the profile is cleared below, or the ended frame's work would be lost. Labels
    // without time are left out, so they get no entry in the phase's statistics.
    for (const auto& [label, usec] : StartupProfile::frame_work()) {
        if (usec > 0) work_.emplace_back(label, usec);
    }
    StartupProfile::clear_frame_work();
    // Closed even when no frame is filed below, because close() also opens the timeline of the
    // frame that starts now.
    const FrameSegments* segments = timeline_ ? &timeline_->close(now) : nullptr;
    engine::SceneTree* t = tree();
    const uint64_t ticks = t ? t->physics_tick_count() : 0;
    // frame_phase_ was chosen when this frame began, so a phase changed in the middle of a frame
    // takes effect from the next one.
    if (frame_start_ >= 0 && frame_phase_) {
        Frame frame;
        frame.ms = static_cast<double>(now - frame_start_) / 1000.0;
        frame.work = &work_;
        // The main thread's drawing of the frame (every view and the overlay).
        frame.render_cpu_ms = segments && segments->measured ? segments->segments[FrameTimeline::DRAW] : 0.0;
        if (const engine::render::RenderServer* server = engine::World3D::current().render) {
            frame.render_gpu_ms = server->viewport_get_render_time_ms(server->main_viewport());
        }
        // The tick counter runs on from frame to frame, so the ticks of this frame are its growth:
        // 1203 now and 1200 at the start make 3 steps.
        frame.steps = static_cast<int>(ticks - ticks_at_start_);
        frame.tick_ms = t ? t->last_physics_tick_ms() : 0.0;
        frame.segments = segments;
        file(frame_phase_->name, frame, t ? t->max_physics_steps_per_frame() : 8);
    }
    frame_start_ = now;
    ticks_at_start_ = ticks;
    frame_phase_ = &record(phase.empty() ? startup_phase() : std::string_view(phase));
}

// The order of the tests decides the phase. Until the "jouable" mark has a time it is the start;
// then a map still loading gives "après jouable" while bridges or landmarks are missing and
// "arrière-plan" once they are made. With the map loaded, or none found, busy tile chunks also
// give "arrière-plan", and "libre" is what remains.
std::string_view FramePerf::startup_phase() const {
    if (StartupProfile::mark_ms("jouable") < 0) return PHASE_START;
    if (is_inside_tree()) {
        if (const engine::map::MapStreamer* map = MapNode::of(*tree()).get(); map && !map->is_all_loaded()) {
            return world_extras_seen(*tree()) ? PHASE_BACKGROUND : PHASE_AFTER_PLAYABLE;
        }
    }
    if (!TileChunks::is_idle()) return PHASE_BACKGROUND;
    return PHASE_FREE;
}

void FramePerf::file(std::string_view p, const Frame& frame, int cap) {
    PhaseRecord& r = record(p);
    const double ms = frame.ms;
    // clear() empties the durations, so a cleared phase takes a new number with its next frame and
    // moves to the end of phases().
    if (r.durations.empty()) r.first_seen = ++phase_order_;
    r.durations.push_back(static_cast<float>(ms));
    if (frame.steps >= cap) {
        // A frame at the cap lost whatever its ticks do not cover: 8 ticks at 60 per second cover
        // 133.3 ms, so a 200 ms frame loses 66.7 ms. Below the cap, time left over is not counted
        // as lost.
        const double lost = ms - frame.steps * 1000.0 / TICKS_PER_SECOND;
        if (lost > 0.0) r.lost_ms += lost;
    }
    int64_t labelled = 0;
    if (frame.work) {
        for (const auto& [label, usec] : *frame.work) {
            // The map's transparent comparison lets the view be looked up directly; a string is
            // built just for a label new to the phase.
            auto it = r.labels.find(label);
            if (it == r.labels.end()) it = r.labels.emplace(std::string(label), LabelStat{}).first;
            it->second.total += usec;
            it->second.most = std::max(it->second.most, usec);
            labelled += usec;
        }
    }
    const FrameSegments* seg = frame.segments;
    // Long frames without a measured timeline stay out of these sums, so sums.n can be smaller
    // than the summary's over_limit. The means in report() therefore divide by sums.n.
    if (ms > LIMIT_MS && seg && seg->measured) {
        LongSums& sums = r.long_sums;
        ++sums.n;
        for (size_t i = 0; i < sums.segments.size(); ++i) sums.segments[i] += seg->segments[i];
        sums.labelled += static_cast<double>(labelled) / 1000.0;
        sums.steps += frame.steps;
        add_into(sums.branches, seg->branches);
        add_into(sums.physics_branches, seg->physics_branches);
        sums.physics_scripts += seg->physics_scripts;
        sums.physics_engine += seg->physics_engine;
    }
    keep_worst(r, frame);
}

void FramePerf::keep_worst(PhaseRecord& r, const Frame& frame) {
    // A frame as long as the shortest of a full list does not enter.
    if (r.worst.size() >= WORST && !(frame.ms > r.worst.back().ms)) return;
    // In a full list the last entry, the shortest, is overwritten in place, which reuses the
    // storage of its strings and vectors.
    if (r.worst.size() < WORST) r.worst.emplace_back();
    WorstFrame& w = r.worst.back();
    w.ms = frame.ms;
    w.work.resize(frame.work ? frame.work->size() : 0);
    for (size_t i = 0; i < w.work.size(); ++i) {
        // The labels are copied into owned strings, because the views in the frame's work hold for
        // the call alone while this entry outlives it.
        w.work[i].first.assign((*frame.work)[i].first);
        w.work[i].second = (*frame.work)[i].second;
    }
    w.render_cpu_ms = frame.render_cpu_ms;
    w.render_gpu_ms = frame.render_gpu_ms;
    w.steps = frame.steps;
    w.tick_ms = frame.tick_ms;
    if (frame.segments) {
        w.segments = *frame.segments;
    } else {
        // A reused entry may still hold the segments of the frame it replaces; clearing the flag
        // keeps report() from printing them.
        w.segments.measured = false;
    }
    // Into its place, after the frames as long as it.
    size_t at = r.worst.size() - 1;
    while (at > 0 && r.worst[at - 1].ms < w.ms) --at;
    // The rotation moves the last entry to `at` and shifts the others down by one: 90, 70, 50 with
    // a new 80 at the end has at = 1 and becomes 90, 80, 70, 50.
    std::rotate(r.worst.begin() + static_cast<std::ptrdiff_t>(at), r.worst.end() - 1, r.worst.end());
}

// --- phases

const FramePerf::PhaseRecord* FramePerf::find(std::string_view p) const {
    for (const auto& r : records_) {
        if (r->name == p) return r.get();
    }
    return nullptr;
}

// Finds the phase's record or creates it. Records are held by unique_ptr, so their addresses
// survive the growth of records_, which frame_phase_ relies on from one frame start to the next.
FramePerf::PhaseRecord& FramePerf::record(std::string_view p) {
    if (const PhaseRecord* found = find(p)) return *const_cast<PhaseRecord*>(found);
    auto r = std::make_unique<PhaseRecord>();
    r->name = std::string(p);
    r->durations.reserve(4096);
    r->worst.reserve(WORST);
    return *records_.emplace_back(std::move(r));
}

// Empties the record but keeps it in records_, since frame_phase_ may point to it: the frame under
// way is then filed as the first of the cleared phase.
void FramePerf::clear(std::string_view p) {
    PhaseRecord* r = const_cast<PhaseRecord*>(find(p));
    if (!r) return;
    r->durations.clear();
    r->worst.clear();
    r->labels.clear();
    r->lost_ms = 0.0;
    r->long_sums = LongSums{};
}

std::vector<std::string> FramePerf::phases() const {
    std::vector<const PhaseRecord*> with_frames;
    for (const auto& r : records_) {
        if (!r->durations.empty()) with_frames.push_back(r.get());
    }
    // records_ is in order of creation, which can differ from the order of the first frames once a
    // phase has been cleared and used again.
    std::sort(with_frames.begin(), with_frames.end(),
              [](const PhaseRecord* a, const PhaseRecord* b) { return a->first_seen < b->first_seen; });
    std::vector<std::string> names;
    for (const PhaseRecord* r : with_frames) names.push_back(r->name);
    return names;
}

std::span<const std::string> FramePerf::branch_keys() const {
    if (!timeline_) return {};
    return timeline_->branch_keys();
}

// --- reports

std::optional<FramePerf::Summary> FramePerf::summary(std::string_view p) const {
    const PhaseRecord* r = find(p);
    if (!r || r->durations.empty()) return std::nullopt;
    std::vector<float> sorted = r->durations;
    // The order serves both the percentiles and the worst frame, which ends up last; the copy
    // leaves the record in the order of filing.
    std::sort(sorted.begin(), sorted.end());
    Summary s;
    s.frames = static_cast<int>(sorted.size());
    s.seconds = std::accumulate(sorted.begin(), sorted.end(), 0.0) / 1000.0;
    s.worst = sorted.back();
    s.p99 = at_fraction(sorted, 0.99);
    s.p95 = at_fraction(sorted, 0.95);
    s.p50 = at_fraction(sorted, 0.5);
    s.over_limit = static_cast<int>(std::count_if(sorted.begin(), sorted.end(), [](float ms) { return ms > LIMIT_MS; }));
    s.over_target = static_cast<int>(std::count_if(sorted.begin(), sorted.end(), [](float ms) { return ms > TARGET_MS; }));
    return s;
}

std::string FramePerf::report(std::string_view p) const {
    const std::string phase_name(p);
    const std::optional<Summary> s = summary(p);
    if (!s) return engine::format("FRAMES %s : aucune image", phase_name.c_str());
    // summary() has returned a value, so the record exists and find() cannot give null here.
    const PhaseRecord& r = *find(p);
    const int cap = is_inside_tree() ? tree()->max_physics_steps_per_frame() : 8;
    // The loss is brought to one minute of measured time: 500 ms lost in 30 s is 0.5 / 0.5 = 1.00
    // s/min. The floors keep a very short phase from dividing by almost nothing.
    std::string out = engine::format(
        "FRAMES %s : %d images en %.1f s (%.0f i/s), pire %.1f ms, p99 %.1f ms, p95 %.1f ms, médiane %.1f ms, > %d ms : "
        "%d, > %d ms : %d, temps de jeu perdu %.2f s/min (plafond de %d pas)",
        phase_name.c_str(), s->frames, s->seconds, s->frames / std::max(s->seconds, 0.001), s->worst, s->p99, s->p95,
        s->p50, static_cast<int>(LIMIT_MS), s->over_limit, static_cast<int>(TARGET_MS), s->over_target,
        r.lost_ms / 1000.0 / std::max(s->seconds / 60.0, 0.001), cap);

    std::vector<std::pair<const std::string*, const LabelStat*>> labels;
    for (const auto& [label, stat] : r.labels) {
        // The test is on the most time in one frame, not on the total: a label costing 1 ms in
        // each of 100 frames is left out despite its 100 ms.
        if (stat.most >= REPORTED_LABEL_USEC) labels.emplace_back(&label, &stat);
    }
    std::stable_sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) { return a.second->most > b.second->most; });
    for (const auto& [label, stat] : labels) {
        // The last figure is asked of StartupProfile by label alone, so it is not tied to this
        // phase as the other two are.
        out += engine::format("\n  étape %-46s total %8.1f ms, max dans une image %6.1f ms, plus long appel %6.1f ms",
                              label->c_str(), static_cast<double>(stat->total) / 1000.0,
                              static_cast<double>(stat->most) / 1000.0, StartupProfile::max_ms(*label));
    }

    // Branch times are stored by index into these keys. The timeline adds keys at the end and
    // removes none, so the current list also fits frames filed long ago.
    const std::span<const std::string> keys = branch_keys();
    for (const WorstFrame& w : r.worst) {
        std::vector<const std::pair<std::string, int64_t>*> work;
        for (const auto& item : w.work) work.push_back(&item);
        std::stable_sort(work.begin(), work.end(), [](const auto* a, const auto* b) { return a->second > b->second; });
        // The list is sorted by falling time, so the cut keeps the most expensive labels.
        if (work.size() > REPORTED_WORK_LABELS) work.resize(REPORTED_WORK_LABELS);
        std::string items;
        for (const auto* item : work) {
            if (!items.empty()) items += ", ";
            items += engine::format("%s %.1f", item->first.c_str(), static_cast<double>(item->second) / 1000.0);
        }
        out += engine::format("\n  image %.1f ms (rendu CPU %.1f, GPU %.1f, %d pas de physique, physique %.1f ms) : %s", w.ms,
                              w.render_cpu_ms, w.render_gpu_ms, w.steps, w.tick_ms, items.c_str());
        if (w.segments.measured) out += "\n    boucle : " + FrameTimeline::describe(w.segments, keys);
    }

    const LongSums& sums = r.long_sums;
    if (sums.n > 0) {
        const double n = sums.n;
        std::string means;
        for (size_t i = 0; i < FrameTimeline::SEGMENTS.size(); ++i) {
            means += engine::format("%s %.1f, ", std::string(FrameTimeline::SEGMENTS[i]).c_str(), sums.segments[i] / n);
        }
        means += engine::format("étiqueté %.1f", sums.labelled / n);
        out += engine::format("\n  images > %d ms (%d) en moyenne : %s ms ; %.1f pas de physique", static_cast<int>(LIMIT_MS),
                              sums.n, means.c_str(), sums.steps / n);
        // Divided as copies: the record keeps its sums, to which later frames may still be added.
        std::vector<double> branches = sums.branches;
        std::vector<double> physics_branches = sums.physics_branches;
        for (double& v : branches) v /= n;
        for (double& v : physics_branches) v /= n;
        out += engine::format("\n    traitement par branche (moyenne) : %s",
                              FrameTimeline::top_branches(branches, keys, REPORTED_BRANCHES).c_str());
        out += engine::format("\n    scripts de physique par branche (moyenne) : %s",
                              FrameTimeline::top_branches(physics_branches, keys, REPORTED_BRANCHES).c_str());
        out += engine::format("\n    physique : scripts %.1f, moteur %.1f ms (moyenne)", sums.physics_scripts / n,
                              sums.physics_engine / n);
    }
    return out;
}

}  // namespace game
