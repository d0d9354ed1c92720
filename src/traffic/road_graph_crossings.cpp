// Crossing entries along the edges of the road graph: other roads crossing without a shared
// junction, sharp bends of narrow roads, guided lines, line joins and level crossings.

#include <algorithm>
#include <cmath>

#include "src/traffic/plane_geometry.h"
#include "src/traffic/road_graph.h"

namespace game {
namespace {

GroundRect bounds(glm::vec2 a, glm::vec2 b, float grow) {
    const glm::vec2 lo = glm::min(a, b) - glm::vec2(grow);
    const glm::vec2 hi = glm::max(a, b) + glm::vec2(grow);
    return {lo, hi - lo};
}

// The bounds of each edge's polyline, for a cheap test before the exact ones: a line's segment
// can only cross or join an edge whose bounds meet its own.
struct EdgeBox {
    glm::vec2 lo{0.0F};
    glm::vec2 hi{0.0F};
};

std::vector<EdgeBox> edge_boxes(const RoadGraph& graph) {
    std::vector<EdgeBox> boxes(static_cast<size_t>(graph.edge_count()));
    for (int e = 0; e < graph.edge_count(); ++e) {
        const auto p = graph.e_polyline(e);
        if (p.empty()) continue;
        EdgeBox& b = boxes[static_cast<size_t>(e)];
        b.lo = b.hi = p[0];
        for (const glm::vec2 q : p) {
            b.lo = glm::min(b.lo, q);
            b.hi = glm::max(b.hi, q);
        }
    }
    return boxes;
}

// A centimetre of slack keeps the rounding of the boxes' sums on the side of the exact tests.
bool meets(const EdgeBox& b, const GroundRect& r) {
    constexpr float SLACK = 0.01F;
    const glm::vec2 lo = r.position - glm::vec2(SLACK);
    const glm::vec2 hi = r.position + r.size + glm::vec2(SLACK);
    return b.lo.x <= hi.x && lo.x <= b.hi.x && b.lo.y <= hi.y && lo.y <= b.hi.y;
}

float angle_between(glm::vec2 a, glm::vec2 b) { return std::atan2(plane::cross(a, b), glm::dot(a, b)); }

}  // namespace

int RoadGraph::level_of(int e) const { return elevel_[e]; }

void RoadGraph::erase_crossings(CrossingKind kind) {
    for (auto it = crossings_.begin(); it != crossings_.end();) {
        auto& l = it->second;
        l.erase(std::remove_if(l.begin(), l.end(),
                               [&](const CrossingEntry& c) {
                                   // Road crossings and bends are one kind for replacing.
                                   if (kind == CrossingKind::ROAD) return c.kind == CrossingKind::ROAD || c.kind == CrossingKind::BEND;
                                   return c.kind == kind;
                               }),
                l.end());
        it = l.empty() ? crossings_.erase(it) : std::next(it);
    }
}

void RoadGraph::sort_crossings() {
    for (auto& [e, l] : crossings_) {
        std::stable_sort(l.begin(), l.end(), [](const CrossingEntry& a, const CrossingEntry& b) { return a.at < b.at; });
    }
}

int RoadGraph::attach_road_crossings() {
    erase_crossings(CrossingKind::ROAD);
    int count = 0;
    for (int e = 0; e < edge_count(); ++e) {
        const auto pe = e_polyline(e);
        const auto ce = e_cum(e);
        for (size_t k = 0; k + 1 < pe.size(); ++k) {
            for (int f : edges_in(bounds(pe[k], pe[k + 1], 1.0F))) {
                if (f == e || eosm_[f] == eosm_[e] || f == erev_[e]) continue;
                if (ea_[f] == ea_[e] || ea_[f] == eb_[e] || eb_[f] == ea_[e] || eb_[f] == eb_[e]) continue;
                // A road passing over or under another meets it nowhere.
                if (level_of(f) != level_of(e)) continue;
                auto& mine = crossings_[e];
                if (std::any_of(mine.begin(), mine.end(), [&](const CrossingEntry& c) { return c.road == f && c.kind == CrossingKind::ROAD; })) {
                    continue;
                }
                const auto pf = e_polyline(f);
                const auto cf = e_cum(f);
                for (size_t j = 0; j + 1 < pf.size(); ++j) {
                    const auto hit = plane::intersect(pe[k], pe[k + 1], pf[j], pf[j + 1]);
                    if (!hit) continue;
                    CrossingEntry c;
                    c.kind = CrossingKind::ROAD;
                    c.at = ce[k] + (ce[k + 1] - ce[k]) * hit->x;
                    c.road = f;
                    c.oat = cf[j] + (cf[j + 1] - cf[j]) * hit->y;
                    c.setback = e_half_width(f) + 1.5F;
                    c.clear = e_half_width(f) + 1.0F;
                    mine.push_back(c);
                    ++count;
                    break;
                }
                if (mine.empty()) crossings_.erase(e);
            }
        }
    }
    for (int e = 0; e < edge_count(); ++e) {
        if (!narrow_two_way(e)) continue;
        const auto p = e_polyline(e);
        const auto cum = e_cum(e);
        for (size_t k = 1; k + 1 < p.size(); ++k) {
            if (std::abs(angle_between(p[k] - p[k - 1], p[k + 1] - p[k])) < SHARP_BEND) continue;
            CrossingEntry c;
            c.kind = CrossingKind::BEND;
            c.at = cum[k];
            c.road = erev_[e];
            c.oat = elen_[e] - cum[k];
            c.setback = BEND_SETBACK;
            c.clear = BEND_SETBACK;
            crossings_[e].push_back(c);
            ++count;
        }
    }
    count += attach_node_bends();
    sort_crossings();
    return count;
}

int RoadGraph::bend_through(int e) const {
    const int n = eb_[e];
    if (npass_[n] == 0 || erev_[e] < 0 || !narrow_two_way(e)) return -1;
    for (const int out : node_out(n)) {
        if (out == erev_[e] || !narrow_two_way(out)) continue;
        const float turn = angle_between(e_direction(e, elen_[e] - 0.01F), e_direction(out, 0.01F));
        return std::abs(turn) >= SHARP_BEND ? out : -1;
    }
    return -1;
}

bool RoadGraph::narrow_two_way(int e) const {
    return erev_[e] >= 0 && static_cast<float>(elanes_[e] + eopp_[e]) * elw_[e] <= NARROW_ROAD;
}

// Where two narrow two-way streets meet end to end at a sharp angle, the node passes one street on
// into the other: the bend is one like those inside a street, where oncoming bodies meet, and is
// taken one direction at a time. Bends over links shorter than BEND_LINK count as one, held from
// the street before the first to BEND_SETBACK past the last, so that no car waits between them.
int RoadGraph::attach_node_bends() {
    int count = 0;
    for (int e = 0; e < edge_count(); ++e) {
        int out = bend_through(e);
        if (out < 0) continue;
        // Not the first bend of a run: the street before comes out of another one close by.
        const int before = erev_[e] >= 0 ? bend_through(erev_[e]) : -1;
        if (elen_[e] < BEND_LINK && before >= 0 && bend_through(erev_[before]) == e) continue;
        float clear = BEND_SETBACK;
        for (int links = 0; links < MAX_BEND_LINKS && elen_[out] < BEND_LINK; ++links) {
            const int next = bend_through(out);
            if (next < 0) break;
            clear += elen_[out];
            out = next;
        }
        CrossingEntry c;
        c.kind = CrossingKind::BEND;
        c.at = elen_[e];
        c.road = erev_[out];
        c.oat = elen_[c.road];
        c.setback = BEND_SETBACK;
        c.clear = clear;
        crossings_[e].push_back(c);
        ++count;
    }
    return count;
}

int RoadGraph::attach_crossings(std::span<const GuidedPath> lines) {
    erase_crossings(CrossingKind::LINE);
    const float cos_min = std::cos(CROSS_ANGLE);
    const std::vector<EdgeBox> boxes = edge_boxes(*this);
    int count = 0;
    for (size_t li = 0; li < lines.size(); ++li) {
        const GuidedPath& line = lines[li];
        const size_t n = std::min(line.points.size(), line.distances.size());
        for (size_t k = 0; k + 1 < n; ++k) {
            const glm::vec2 a(line.points[k].x, line.points[k].z);
            const glm::vec2 b(line.points[k + 1].x, line.points[k + 1].z);
            const float seg = glm::length(b - a);
            if (seg < 0.001F) continue;
            const GroundRect box = bounds(a, b, 1.0F);
            for (int e : edges_in(box)) {
                if (!meets(boxes[static_cast<size_t>(e)], box)) continue;
                const auto p = e_polyline(e);
                const auto cum = e_cum(e);
                for (size_t j = 0; j + 1 < p.size(); ++j) {
                    const glm::vec2 d = p[j + 1] - p[j];
                    const float dl = glm::length(d);
                    if (dl <= 0.0F) continue;
                    const auto hit = plane::intersect(a, b, p[j], p[j + 1]);
                    if (!hit || std::abs(glm::dot(b - a, d)) / (seg * dl) > cos_min) continue;
                    const float at = cum[j] + dl * hit->y;
                    auto& mine = crossings_[e];
                    const bool twice = std::any_of(mine.begin(), mine.end(), [&](const CrossingEntry& c) {
                        return c.kind == CrossingKind::LINE && c.line == static_cast<int>(li) && std::lround(c.at) == std::lround(at);
                    });
                    if (twice) continue;
                    CrossingEntry c;
                    c.kind = CrossingKind::LINE;
                    c.at = at;
                    c.line = static_cast<int>(li);
                    c.s = line.distances[k] + seg * hit->x;
                    c.tram = line.tram;
                    mine.push_back(c);
                    ++count;
                }
            }
        }
    }
    count += attach_shared_tracks(lines);
    sort_crossings();
    attach_joins(lines);
    return count;
}

// A street may run along a tram track rather than across it, its lane over the rails, at too
// small an angle for a crossing. Running the tram's way, a car and a tram only follow each other;
// running against it, a car that drove on while a tram was coming would meet it face to face,
// each standing for the other for good. Such a stretch is waited for like a crossing: its stop
// line before the car comes within reach of a tram's body, its far side past the stretch's end,
// and the tram waited for from as far again before the stretch as it is long (the car has all of
// it to drive before the tram comes out at its far end). Where the stretch goes on over the next
// edges (their stretches of the line meeting along it), it is waited for as a whole: a car on it
// does not stop again at the next edge's start, on the rails. As at a crossing, a tram standing
// away from a platform does not hold it: it may be waiting for a bus stuck behind the waiting
// car, and one standing before the stretch does not move off onto a car on its track.
int RoadGraph::attach_shared_tracks(std::span<const GuidedPath> lines) {
    const float cos_min = std::cos(CROSS_ANGLE);
    std::vector<EdgeBox> boxes = edge_boxes(*this);
    for (int e = 0; e < edge_count(); ++e) {
        boxes[static_cast<size_t>(e)].lo -= glm::vec2(e_half_width(e));
        boxes[static_cast<size_t>(e)].hi += glm::vec2(e_half_width(e));
    }
    // One stretch of an edge: from `start` to `last` along it, the line's distances from `hi`
    // (where the car comes onto it) down to `lo`.
    struct Stretch {
        int e = -1;
        float start = 0.0F, last = 0.0F, hi = 0.0F, lo = 0.0F;
    };
    std::vector<Stretch> found;
    std::vector<std::vector<size_t>> near(static_cast<size_t>(edge_count()));
    std::vector<int> touched;
    int count = 0;
    for (size_t li = 0; li < lines.size(); ++li) {
        const GuidedPath& line = lines[li];
        if (!line.tram) continue;
        const size_t n = std::min(line.points.size(), line.distances.size());
        const auto seg_a = [&](size_t k) { return glm::vec2(line.points[k].x, line.points[k].z); };
        const auto seg_b = [&](size_t k) { return glm::vec2(line.points[k + 1].x, line.points[k + 1].z); };
        for (size_t k = 0; k + 1 < n; ++k) {
            if (glm::length(seg_b(k) - seg_a(k)) < 0.001F) continue;
            const GroundRect box = bounds(seg_a(k), seg_b(k), SHARED_REACH);
            for (int e : edges_in(box)) {
                if (!meets(boxes[static_cast<size_t>(e)], box)) continue;
                auto& mine = near[static_cast<size_t>(e)];
                if (mine.empty()) touched.push_back(e);
                mine.push_back(k);
            }
        }
        found.clear();
        for (const int e : touched) {
            auto& segs = near[static_cast<size_t>(e)];
            // The stretch being walked; it counts once some lane comes onto the track.
            Stretch walk;
            bool open = false, on_track = false;
            const auto close = [&] {
                if (open && on_track) {
                    walk.e = e;
                    if (walk.hi < walk.lo) std::swap(walk.hi, walk.lo);
                    found.push_back(walk);
                }
                open = on_track = false;
            };
            const float length = elen_[e];
            for (float s = 0.0F; s <= length; s += SHARED_STEP) {
                const glm::vec2 dir = e_direction(e, s);
                float best = SHARED_REACH, at_line = 0.0F;
                bool against = false;
                for (int lane = 0; lane < elanes_[e]; ++lane) {
                    const glm::vec2 p = e_lane_point(e, s, e_lane_offset(e, static_cast<float>(lane)));
                    for (const size_t k : segs) {
                        const glm::vec2 a = seg_a(k), b = seg_b(k);
                        const glm::vec2 lo = glm::min(a, b) - p, hi = p - glm::max(a, b);
                        if (lo.x > best || hi.x > best || lo.y > best || hi.y > best) continue;
                        const float seg = glm::length(b - a);
                        if (seg < 0.001F) continue;
                        const float t = plane::nearest_t(a, b, p);
                        const float d = glm::length(a + (b - a) * t - p);
                        if (d >= best) continue;
                        best = d;
                        at_line = line.distances[k] + seg * t;
                        against = glm::dot(b - a, dir) / seg <= -cos_min;
                    }
                }
                if (best >= SHARED_REACH || !against) {
                    close();
                    continue;
                }
                if (!open) {
                    open = true;
                    walk.start = s;
                    walk.hi = at_line;
                }
                walk.last = s;
                walk.lo = at_line;
                on_track = on_track || best < SHARED_TRACK;
            }
            close();
            segs.clear();
        }
        touched.clear();
        // Stretches meeting along the line make one: each waits for the tram as far as the lowest
        // line distance of those it leads on to.
        std::sort(found.begin(), found.end(), [](const Stretch& x, const Stretch& y) { return x.lo < y.lo; });
        std::vector<float> chain_lo(found.size());
        for (size_t i = 0; i < found.size(); ++i) {
            chain_lo[i] = found[i].lo;
            for (size_t j = 0; j < i; ++j) {
                if (found[j].hi + SHARED_JOIN >= found[i].lo) chain_lo[i] = std::min(chain_lo[i], chain_lo[j]);
            }
        }
        for (size_t i = 0; i < found.size(); ++i) {
            const Stretch& st = found[i];
            const float hi = st.hi, lo = chain_lo[i];
            const float from = lo - (hi - lo);
            const int steps = static_cast<int>(std::ceil((hi - from) / SHARED_SPACING));
            for (int k = 0; k <= steps; ++k) {
                CrossingEntry c;
                c.kind = CrossingKind::LINE;
                c.at = st.start;
                c.clear = st.last - st.start + SHARED_CLEAR;
                c.line = static_cast<int>(li);
                c.s = steps > 0 ? hi - (hi - from) * static_cast<float>(k) / static_cast<float>(steps) : hi;
                c.tram = true;
                c.against = true;
                c.stretch_from = st.lo;
                c.stretch_wait = lo;
                crossings_[st.e].push_back(c);
                ++count;
            }
        }
    }
    return count;
}

void RoadGraph::attach_joins(std::span<const GuidedPath> lines) {
    joins_.clear();
    const std::vector<EdgeBox> boxes = edge_boxes(*this);
    for (size_t li = 0; li < lines.size(); ++li) {
        const GuidedPath& line = lines[li];
        const size_t n = std::min(line.points.size(), line.distances.size());
        for (size_t k = 0; k + 1 < n; ++k) {
            const glm::vec2 a(line.points[k].x, line.points[k].z);
            const glm::vec2 b(line.points[k + 1].x, line.points[k + 1].z);
            const float seg = glm::length(b - a);
            if (seg < 0.001F) continue;
            const glm::vec2 u = (b - a) / seg;
            const GroundRect box = bounds(a, b, JOIN_REACH);
            for (int e : edges_in(box)) {
                if (!meets(boxes[static_cast<size_t>(e)], box)) continue;
                const glm::vec2 start = e_point(e, et0_[e]);
                const float t = plane::nearest_t(a, b, start);
                const glm::vec2 q = a + (b - a) * t;
                if (glm::length(q - start) > JOIN_REACH || glm::dot(u, e_direction(e, et0_[e])) < 0.82F) continue;
                auto& mine = joins_[e];
                if (std::any_of(mine.begin(), mine.end(), [&](const LineJoin& j) { return j.line == static_cast<int>(li); })) continue;
                mine.push_back({static_cast<int>(li), line.distances[k] + seg * t, line.tram});
            }
        }
    }
}

int RoadGraph::attach_level_crossings(std::span<const std::shared_ptr<const LevelCrossingEntry>> gates) {
    erase_crossings(CrossingKind::GATE);
    gates_.assign(gates.begin(), gates.end());
    int count = 0;
    for (size_t gi = 0; gi < gates.size(); ++gi) {
        if (!gates[gi]) continue;
        const glm::vec2 g(gates[gi]->pos);
        const GroundRect square{g - glm::vec2(GATE_REACH), glm::vec2(2.0F * GATE_REACH)};
        for (int e : edges_in(square)) {
            const auto p = e_polyline(e);
            const auto cum = e_cum(e);
            float best = -1.0F, at = 0.0F;
            for (size_t j = 0; j + 1 < p.size(); ++j) {
                const float t = plane::nearest_t(p[j], p[j + 1], g);
                const float d = glm::length(p[j] + (p[j + 1] - p[j]) * t - g);
                if (best < 0.0F || d < best) {
                    best = d;
                    at = cum[j] + (cum[j + 1] - cum[j]) * t;
                }
            }
            if (best < 0.0F || best > GATE_REACH) continue;
            CrossingEntry c;
            c.kind = CrossingKind::GATE;
            c.at = at;
            c.gate = static_cast<int>(gi);
            c.setback = GATE_SETBACK;
            c.clear = GATE_SETBACK;
            crossings_[e].push_back(c);
            ++count;
        }
    }
    sort_crossings();
    return count;
}

bool RoadGraph::gate_closed(int gate) const {
    return gate >= 0 && gate < static_cast<int>(gates_.size()) && gates_[static_cast<size_t>(gate)] &&
           gates_[static_cast<size_t>(gate)]->closed;
}

std::unordered_map<int, std::vector<float>> RoadGraph::tram_crossings() const {
    std::unordered_map<int, std::vector<float>> out;
    for (int e = 0; e < edge_count(); ++e) {
        for (const CrossingEntry& c : e_crossings(e)) {
            if (c.kind == CrossingKind::LINE && c.tram && !c.against) out[c.line].push_back(c.s);
        }
    }
    return out;
}

}  // namespace game
