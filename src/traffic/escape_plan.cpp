#include "src/traffic/escape_plan.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "src/npc/sidewalk_network.h"

namespace game {

namespace {

// The car's frame turned by its yaw only, on the ground.
struct GroundFrame {
    glm::vec3 origin{0.0f};
    glm::mat3 basis{1.0f};

    [[nodiscard]] glm::vec3 world(float x, float z) const { return origin + basis * glm::vec3(x, 0.0f, z); }
    [[nodiscard]] glm::vec3 local(glm::vec3 p) const { return glm::transpose(basis) * (p - origin); }
};

GroundFrame ground_frame(const engine::Transform3D& xf) {
    const glm::vec3 fwd = xf.basis[2];
    const float yaw = std::atan2(fwd.x, fwd.z);
    return {xf.origin, engine::Transform3D::yaw_basis(yaw)};
}

float ground_distance(glm::vec3 a, glm::vec3 b) { return std::hypot(b.x - a.x, b.z - a.z); }

struct SidewalkJoin {
    glm::vec3 at{0.0f};   // world, at the sidewalk's height
    glm::vec3 local{0.0f};
    const SidewalkLine* line = nullptr;
    int segment = 0;
};

// The nearest point of the sidewalks behind the exit point to `from`.
std::optional<SidewalkJoin> nearest_sidewalk(const GroundFrame& f, glm::vec3 from_local, float max_z,
                                             const std::vector<const SidewalkLine*>& lines) {
    std::optional<SidewalkJoin> best;
    float best_d = TrafficEscape::ESCAPE_SIDEWALK;
    for (const SidewalkLine* line : lines) {
        if (!line) continue;
        for (size_t i = 0; i + 1 < line->pts.size(); ++i) {
            const glm::vec3 a = f.local(line->pts[i]);
            const glm::vec3 b = f.local(line->pts[i + 1]);
            // Clip the segment to the part no further forward than the exit point.
            float t0 = 0.0f, t1 = 1.0f;
            const float dz = b.z - a.z;
            if (std::abs(dz) < 1e-6f) {
                if (a.z > max_z) continue;
            } else {
                const float t_cut = (max_z - a.z) / dz;
                if (dz > 0.0f) t1 = std::min(t1, t_cut);
                else t0 = std::max(t0, t_cut);
                if (t0 > t1) continue;
            }
            const glm::vec2 pa(a.x, a.z), pb(b.x, b.z), p(from_local.x, from_local.z);
            const glm::vec2 ab = pb - pa;
            const float len2 = glm::dot(ab, ab);
            float t = len2 > 1e-12f ? glm::dot(p - pa, ab) / len2 : 0.0f;
            t = std::clamp(t, t0, t1);
            const glm::vec2 q = pa + ab * t;
            const float d = glm::length(q - p);
            if (d >= best_d) continue;
            best_d = d;
            const glm::vec3 world = line->pts[i] + (line->pts[i + 1] - line->pts[i]) * t;
            best = SidewalkJoin{world, f.local(world), line, static_cast<int>(i)};
        }
    }
    return best;
}

struct JoinedLine {
    const SidewalkLine* line = nullptr;
    bool forward = true;  // entered at its first point
};

// Another sidewalk that starts or ends where a run along one has come to its end, leading on
// away from the car's front (`back`); the one leading most directly away.
std::optional<JoinedLine> joined_line(const std::vector<const SidewalkLine*>& lines, const std::vector<const SidewalkLine*>& walked,
                                      glm::vec3 end, glm::vec3 back) {
    std::optional<JoinedLine> best;
    float best_dot = 0.0f;
    for (const SidewalkLine* line : lines) {
        if (!line || line->pts.size() < 2 || std::find(walked.begin(), walked.end(), line) != walked.end()) continue;
        if (std::any_of(walked.begin(), walked.end(), [&](const SidewalkLine* w) { return w->pts == line->pts; })) continue;
        for (const bool forward : {true, false}) {
            const size_t n = line->pts.size();
            const glm::vec3 entry = forward ? line->pts[0] : line->pts[n - 1];
            if (ground_distance(entry, end) >= SidewalkNetwork::JOIN) continue;
            const glm::vec3 next = forward ? line->pts[1] : line->pts[n - 2];
            const float length = ground_distance(entry, next);
            if (length < 1e-4f) continue;
            const float away = ((next.x - entry.x) * back.x + (next.z - entry.z) * back.z) / length;
            if (away >= best_dot) {
                best_dot = away;
                best = JoinedLine{line, forward};
            }
        }
    }
    return best;
}

// A parked car's box grown by PARKED_CLEAR, in the ground plane.
struct ClearBox {
    glm::vec2 centre{0.0f};
    glm::vec2 along{0.0f, 1.0f};
    glm::vec2 across{1.0f, 0.0f};
    float half_width = 0.0f;
    float half_length = 0.0f;
};

// Moves p out of the boxes it lies in: across a box where the run goes along it (`dir`, its
// direction here), to the nearer side, else to the nearer end. Whether it moved.
bool push_out(glm::vec3& p, glm::vec2 dir, const std::vector<ClearBox>& boxes) {
    bool moved = false;
    // Boxes in a row may overlap once grown: a point pushed out of one may land in the next.
    for (int pass = 0; pass < 3; ++pass) {
        bool any = false;
        for (const ClearBox& b : boxes) {
            const glm::vec2 rel = glm::vec2(p.x, p.z) - b.centre;
            float x = glm::dot(rel, b.across), z = glm::dot(rel, b.along);
            if (std::abs(x) >= b.half_width || std::abs(z) >= b.half_length) continue;
            if (std::abs(glm::dot(dir, b.along)) >= 0.5f) x = x >= 0.0f ? b.half_width : -b.half_width;
            else z = z >= 0.0f ? b.half_length : -b.half_length;
            const glm::vec2 q = b.centre + b.across * x + b.along * z;
            p.x = q.x;
            p.z = q.y;
            any = moved = true;
        }
        if (!any) break;
    }
    return moved;
}

bool in_box(glm::vec3 p, const ClearBox& b) {
    const glm::vec2 rel = glm::vec2(p.x, p.z) - b.centre;
    return std::abs(glm::dot(rel, b.across)) < b.half_width && std::abs(glm::dot(rel, b.along)) < b.half_length;
}

// Whether the leg from a to b keeps out of every box and of the guard's ground, looked at every
// PARKED_STEP.
bool leg_clear(glm::vec3 a, glm::vec3 b, const std::vector<ClearBox>& boxes, const EscapeGuard& guard) {
    const int steps = std::max(1, static_cast<int>(std::ceil(ground_distance(a, b) / TrafficEscape::PARKED_STEP)));
    for (int k = 0; k <= steps; ++k) {
        const glm::vec3 p = a + (b - a) * (static_cast<float>(k) / static_cast<float>(steps));
        if ((k > 0 && !guard.allows(p)) || std::any_of(boxes.begin(), boxes.end(), [&](const ClearBox& box) { return in_box(p, box); })) {
            return false;
        }
    }
    return true;
}

// The way from behind the car onto the sidewalk where a parked row stands between them (a car
// stopped beside the row, a parked car right behind it): when the legs round the car's back to
// the join point `pts[from]` pass through a parked car, the runner keeps to the last corner it
// reaches clear, runs straight back from there to the first gap in the row, and crosses it onto
// the sidewalk, where the run goes on as it was laid. Unchanged when the way is clear or when no
// gap opens within GAP_SEARCH of the join.
void through_gap(std::vector<glm::vec3>& pts, size_t& from, const GroundFrame& f, const std::vector<ClearBox>& boxes,
                 const EscapeGuard& guard) {
    if (from < 2 || from >= pts.size() || boxes.empty()) return;
    // The last point round the car reached along clear legs (the exit-side rear corner at least).
    size_t last = 0;
    while (last + 1 < from && leg_clear(pts[last], pts[last + 1], boxes, guard)) ++last;
    if (last + 1 == from && leg_clear(pts[last], pts[from], boxes, guard)) return;
    if (last == 0) return;  // not even round the car's side: nothing better to offer
    const glm::vec3 corner = pts[last];
    const float corner_z = f.local(corner).z;
    float walked = 0.0f;
    for (size_t i = from; i + 1 < pts.size() && walked < TrafficEscape::GAP_SEARCH; ++i) {
        const glm::vec3 a = pts[i], b = pts[i + 1];
        const float len = ground_distance(a, b);
        for (float d = 0.0f; d < len && walked + d < TrafficEscape::GAP_SEARCH; d += TrafficEscape::PARKED_STEP) {
            const glm::vec3 onto = a + (b - a) * (d / len);
            const glm::vec3 local = f.local(onto);
            if (local.z > corner_z) continue;
            glm::vec3 back = f.world(f.local(corner).x, local.z);
            back.y = corner.y;
            if (!leg_clear(corner, back, boxes, guard) || !leg_clear(back, onto, boxes, guard)) continue;
            std::vector<glm::vec3> out(pts.begin(), pts.begin() + static_cast<std::ptrdiff_t>(last) + 1);
            if (ground_distance(back, corner) > 1e-3f) out.push_back(back);
            out.push_back(onto);
            from = out.size() - 1;
            out.insert(out.end(), pts.begin() + static_cast<std::ptrdiff_t>(i) + 1, pts.end());
            pts = std::move(out);
            return;
        }
        walked += len;
    }
}

// The run laid beside the parked cars it would pass through: each leg from the point `from` on
// is looked at every PARKED_STEP, and where a point falls in a car's grown box the run goes by
// the moved points, from the last point clear before the car to the first one clear after it.
// The legs before `from` (out of the door and round the car) and the guard's ground are kept
// as they are.
std::vector<glm::vec3> beside_parked(const std::vector<glm::vec3>& pts, size_t from, const std::vector<ClearBox>& boxes,
                                     const EscapeGuard& guard) {
    if (pts.size() < 2 || boxes.empty() || from + 1 >= pts.size()) return pts;
    std::vector<glm::vec3> out(pts.begin(), pts.begin() + static_cast<std::ptrdiff_t>(from) + 1);
    struct Sample {
        glm::vec3 p;
        bool moved;
    };
    std::vector<Sample> samples;
    for (size_t i = from; i + 1 < pts.size(); ++i) {
        const glm::vec3 a = pts[i], b = pts[i + 1];
        const float len = ground_distance(a, b);
        const glm::vec2 dir = len > 1e-6f ? glm::vec2(b.x - a.x, b.z - a.z) / len : glm::vec2(0.0f);
        const int steps = std::max(1, static_cast<int>(std::ceil(len / TrafficEscape::PARKED_STEP)));
        samples.clear();
        for (int k = 1; k <= steps; ++k) {
            glm::vec3 p = a + (b - a) * (static_cast<float>(k) / static_cast<float>(steps));
            glm::vec3 moved = p;
            const bool pushed = push_out(moved, dir, boxes) && guard.allows(moved);
            samples.push_back({pushed ? moved : p, pushed});
        }
        for (size_t k = 0; k < samples.size(); ++k) {
            const bool last = k + 1 == samples.size();
            const bool by_car = samples[k].moved || (k > 0 && samples[k - 1].moved) || (!last && samples[k + 1].moved);
            if (by_car || last) out.push_back(samples[k].p);
        }
    }
    return out;
}

}  // namespace

EscapePlan TrafficEscape::lay_run(const engine::Transform3D& xf, glm::vec3 size, float window_z, const Blocked& blocked,
                                  const LinesNear& lines_near) {
    const GroundFrame f = ground_frame(xf);
    const float hw = size.x * 0.5f;
    const float hl = size.z * 0.5f;
    const float exit_z = window_z - EXIT_BACK;
    const float rear_z = -hl - REAR_CLEAR;
    EscapePlan plan;
    plan.guard.origin = f.origin;
    plan.guard.forward = f.basis * glm::vec3(0.0f, 0.0f, 1.0f);
    plan.guard.half = glm::vec2(hw, hl);
    plan.guard.clear = GUARD_CLEAR;
    plan.guard.ahead = exit_z + GUARD_SLACK;
    if (blocked && blocked(f.world(hw + EXIT_CLEAR, exit_z)) && !blocked(f.world(-hw - EXIT_CLEAR, exit_z))) {
        plan.side = -1;
    }
    const float x = static_cast<float>(plan.side) * (hw + EXIT_CLEAR);
    plan.pts.push_back(f.world(x, exit_z));
    const glm::vec3 rear_corner = f.world(x, rear_z);

    std::optional<SidewalkJoin> join;
    std::vector<const SidewalkLine*> lines;
    if (lines_near) {
        lines = lines_near(f.world(0.0f, rear_z), ESCAPE_SIDEWALK);
        join = nearest_sidewalk(f, glm::vec3(0.0f, 0.0f, rear_z), exit_z, lines);
    }
    // A sidewalk point beside or under the car is no way out.
    if (join && join->local.z > rear_z && std::abs(join->local.x) < hw + EXIT_CLEAR) join.reset();
    if (!join) {
        plan.pts.push_back(rear_corner);
        plan.pts.push_back(f.world(x, rear_z - ESCAPE_RUN));
        return plan;
    }
    if (join->local.x * static_cast<float>(plan.side) < hw + 0.35f) {
        // Not clearly out on the exit side: round the back of the car.
        plan.pts.push_back(rear_corner);
        if (join->local.z > rear_z) plan.pts.push_back(f.world(-x, rear_z));
    }
    plan.pts.push_back(join->at);
    plan.sidewalk_from = plan.pts.size() - 1;

    // Along the sidewalk, away from the car's front, and on along the sidewalks it joins.
    const glm::vec3 back = -(f.basis * glm::vec3(0.0f, 0.0f, 1.0f));
    const SidewalkLine* on = join->line;
    const int seg = join->segment;
    const glm::vec3 d = on->pts[static_cast<size_t>(seg) + 1] - on->pts[static_cast<size_t>(seg)];
    int dir = d.x * back.x + d.z * back.z >= 0.0f ? 1 : -1;
    float run = 0.0f;
    glm::vec3 at = join->at;
    int vertex = dir > 0 ? seg + 1 : seg;
    int last_reached = vertex;  // taken as reached when the run ends within the first segment
    std::vector<const SidewalkLine*> walked{on};
    bool done = false;
    bool turned_ahead = false;  // the sidewalk turns back past the exit line
    while (!done && !turned_ahead) {
        const std::vector<glm::vec3>& line = on->pts;
        while (vertex >= 0 && vertex < static_cast<int>(line.size())) {
            const glm::vec3 next = line[static_cast<size_t>(vertex)];
            const float step = ground_distance(at, next);
            const float at_z = f.local(at).z, next_z = f.local(next).z;
            if (next_z > exit_z && next_z > at_z) {
                // It leaves the sidewalk where the sidewalk would take it ahead of the exit line.
                const float t = std::clamp((exit_z - at_z) / (next_z - at_z), 0.0f, 1.0f);
                const glm::vec3 cut = at + (next - at) * t;
                if (run + ground_distance(at, cut) < ESCAPE_RUN) {
                    run += ground_distance(at, cut);
                    if (ground_distance(at, cut) > 1e-4f) plan.pts.push_back(cut);
                    at = cut;
                    turned_ahead = true;
                    break;
                }
            }
            if (run + step >= ESCAPE_RUN) {
                const float t = step > 1e-6f ? (ESCAPE_RUN - run) / step : 0.0f;
                plan.pts.push_back(at + (next - at) * t);
                done = true;
                break;
            }
            run += step;
            if (step > 1e-4f) plan.pts.push_back(next);
            last_reached = vertex;
            at = next;
            vertex += dir;
        }
        if (done || turned_ahead || walked.size() >= MAX_JOINS) break;
        const std::optional<JoinedLine> next = joined_line(lines, walked, at, back);
        if (!next) break;
        on = next->line;
        walked.push_back(on);
        dir = next->forward ? 1 : -1;
        vertex = next->forward ? 0 : static_cast<int>(on->pts.size()) - 1;
        last_reached = vertex;
    }
    // Where the sidewalk turns back ahead of the exit line, the rest of the run goes straight back
    // from the line, unless that would cross the car: there it stands.
    if (turned_ahead) {
        const float rest = ESCAPE_RUN - run;
        if (rest > RUN_LEFT && std::abs(f.local(at).x) >= hw + GUARD_CLEAR) plan.pts.push_back(at + back * rest);
        return plan;
    }
    // The sidewalks ran out before the run's length (one that ends right behind the car, with none
    // going on away from it): the rest of the run goes straight back from there, and it stands
    // there, as without a sidewalk.
    if (!done) {
        const float rest = ESCAPE_RUN - run;
        if (rest > RUN_LEFT) {
            plan.pts.push_back(at + back * rest);
            return plan;
        }
    }
    const std::vector<glm::vec3>& line = on->pts;
    EscapeContinuation then;
    then.pts = line;
    then.dir = dir;
    then.index = dir > 0 ? std::max(last_reached - 1, 0) : std::min(last_reached, static_cast<int>(line.size()) - 2);
    plan.then = std::move(then);
    return plan;
}

EscapePlan TrafficEscape::escape_plan(const engine::Transform3D& xf, glm::vec3 size, float window_z, const Blocked& blocked,
                                      const LinesNear& lines_near, const ObstaclesNear& parked_near) {
    EscapePlan plan = lay_run(xf, size, window_z, blocked, lines_near);
    if (!parked_near || plan.sidewalk_from == 0) return plan;
    glm::vec2 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (const glm::vec3& p : plan.pts) {
        lo = glm::min(lo, glm::vec2(p.x, p.z));
        hi = glm::max(hi, glm::vec2(p.x, p.z));
    }
    const glm::vec2 mid = (lo + hi) * 0.5f;
    const float radius = glm::length(hi - lo) * 0.5f + PARKED_REACH;
    const GroundFrame f = ground_frame(xf);
    std::vector<ClearBox> boxes;
    for (const EscapeObstacle& o : parked_near(glm::vec3(mid.x, xf.origin.y, mid.y), radius)) {
        const float len = glm::length(o.along);
        if (len < 1e-4f) continue;
        // The taken car itself, should it still be listed, is the guard's business.
        const glm::vec3 own = f.local(glm::vec3(o.centre.x, xf.origin.y, o.centre.y));
        if (std::abs(own.x) < size.x * 0.5f && std::abs(own.z) < size.z * 0.5f) continue;
        const glm::vec2 along = o.along / len;
        boxes.push_back({o.centre, along, glm::vec2(along.y, -along.x), o.half_width + PARKED_CLEAR, o.half_length + PARKED_CLEAR});
    }
    through_gap(plan.pts, plan.sidewalk_from, f, boxes, plan.guard);
    plan.pts = beside_parked(plan.pts, plan.sidewalk_from, boxes, plan.guard);
    return plan;
}

}  // namespace game
