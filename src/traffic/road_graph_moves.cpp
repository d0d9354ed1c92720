// The junction half of the road graph: lanes dropped over oncoming carriageways, the moves
// through each junction with their curves, and the conflicts between moves.

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "src/traffic/plane_geometry.h"
#include "src/traffic/road_graph.h"

namespace game {
namespace {

using Samples = std::array<glm::vec2, RoadGraph::CURVE_SAMPLES + 1>;

// Two sampled curves are close when two samples are nearer than d or two sample segments cross.
bool close(const Samples& a, const Samples& b, float d) {
    const float d2 = d * d;
    for (const glm::vec2& p : a) {
        for (const glm::vec2& q : b) {
            const glm::vec2 v = p - q;
            if (glm::dot(v, v) < d2) return true;
        }
    }
    for (size_t i = 0; i + 1 < a.size(); ++i) {
        for (size_t j = 0; j + 1 < b.size(); ++j) {
            if (plane::intersect(a[i], a[i + 1], b[j], b[j + 1])) return true;
        }
    }
    return false;
}

int64_t near_key(int64_t cx, int64_t cz) { return (cx << 32) ^ (cz & 0xFFFFFFFFLL); }

}  // namespace

void RoadGraph::drop_lanes_over_oncoming() {
    for (int e = 0; e < edge_count(); ++e) {
        while (elanes_[e] > 1 && leftmost_lane_overlaps(e)) --elanes_[e];
    }
}

bool RoadGraph::leftmost_lane_overlaps(int e) const {
    const float offset = e_lane_offset(e, static_cast<float>(elanes_[e] - 1));
    int hits = 0;
    for (float s = et0_[e]; s <= elen_[e] - et1_[e]; s += ONCOMING_STEP) {
        const glm::vec2 p = e_lane_point(e, s, offset);
        const glm::vec2 d = e_direction(e, s);
        bool hit = false;
        for (int o : edges_near(p)) {
            if (o == e || o == erev_[e]) continue;
            const auto pts = e_polyline(o);
            const auto cum = e_cum(o);
            float best = -1.0F, at = 0.0F;
            for (size_t k = 0; k + 1 < pts.size(); ++k) {
                const glm::vec2 seg = pts[k + 1] - pts[k];
                const float l2 = glm::dot(seg, seg);
                if (l2 < 1e-6F) continue;
                const float t = glm::dot(p - pts[k], seg) / l2;
                if (t < 0.0F || t > 1.0F) continue;  // no perpendicular foot on this segment
                const float dist = glm::length(pts[k] + seg * t - p);
                if (best < 0.0F || dist < best) {
                    best = dist;
                    at = cum[k] + std::sqrt(l2) * t;
                }
            }
            if (best < 0.0F || glm::dot(e_direction(o, at), d) > -0.7F) continue;
            for (int k = 0; k < elanes_[o] && !hit; ++k) {
                hit = glm::length(e_lane_point(o, at, e_lane_offset(o, static_cast<float>(k))) - p) < ONCOMING_OVERLAP;
            }
            if (hit) break;
        }
        if (hit && ++hits >= ONCOMING_HITS) return true;
    }
    return false;
}

std::array<glm::vec2, 3> RoadGraph::move_curve_ids(int ein, float lane_in, int eout, float lane_out) const {
    const float s0 = e_stop_at(ein);
    const glm::vec2 p0 = e_lane_point(ein, s0, e_lane_offset(ein, lane_in));
    const glm::vec2 d0 = e_direction(ein, s0);
    const glm::vec2 p2 = e_lane_point(eout, et0_[eout], e_lane_offset(eout, lane_out));
    const glm::vec2 d2 = e_direction(eout, et0_[eout]);
    const glm::vec2 mid = (p0 + p2) * 0.5F;
    if (eout == erev_[ein]) return {p0, mid + d0 * 6.0F, p2};
    glm::vec2 p1 = mid;
    // The corner where the line along d0 from p0 meets the line back along d2 from p2.
    const float den = plane::cross(d0, -d2);
    if (std::abs(den) > 1e-6F) {
        const glm::vec2 q = p2 - p0;
        const float t = plane::cross(q, -d2) / den;
        const glm::vec2 h = p0 + d0 * t;
        if (glm::dot(h - p0, d0) > 0.0F && glm::dot(h - p2, -d2) > 0.0F &&
            glm::length(h - p0) < 1.5F * glm::length(p0 - p2)) {
            p1 = h;
        }
    }
    return {p0, p1, p2};
}

void RoadGraph::build_moves() {
    mfrom_.clear();
    mto_.clear();
    mnode_.clear();
    mturn_.clear();
    mlen_.clear();
    mp0_.clear();
    mp1_.clear();
    mp2_.clear();
    std::vector<std::vector<int>> conflicts;
    nmvoff_.assign(1, 0);
    nmv_.clear();
    for (int n = 0; n < node_count(); ++n) {
        add_junction_moves(n, conflicts);
        nmvoff_.push_back(static_cast<int>(nmv_.size()));
    }
    link_near_junctions(conflicts);
    flatten_moves(conflicts);
}

void RoadGraph::add_junction_moves(int n, std::vector<std::vector<int>>& conflicts) {
    const int first = move_count();
    const auto outs = node_out(n);
    for (int ein : node_in(n)) {
        const bool dead_end = std::none_of(outs.begin(), outs.end(), [&](int o) { return o != erev_[ein]; });
        const glm::vec2 din = e_direction(ein, elen_[ein] - 0.01F);
        for (int eout : outs) {
            // U-turns only at dead ends.
            if (eout == erev_[ein] && !dead_end) continue;
            const glm::vec2 dout = e_direction(eout, 0.01F);
            const float a = std::atan2(glm::dot(dout, glm::vec2(-din.y, din.x)), glm::dot(dout, din));
            const int turn = eout == erev_[ein] ? 2 : a >= 0.5F ? 1 : a <= -0.5F ? -1 : 0;
            const auto c = move_curve_ids(ein, 0.0F, eout, 0.0F);
            mfrom_.push_back(ein);
            mto_.push_back(eout);
            mnode_.push_back(n);
            mturn_.push_back(static_cast<uint8_t>(turn + 1));
            mlen_.push_back(curve_length(c[0], c[1], c[2]));
            mp0_.push_back(c[0]);
            mp1_.push_back(c[1]);
            mp2_.push_back(c[2]);
            nmv_.push_back(move_count() - 1);
            conflicts.emplace_back();
        }
    }
    if (npass_[n] != 0) return;
    const int last = move_count();
    std::vector<Samples> samples;
    for (int m = first; m < last; ++m) {
        Samples s;
        for (int k = 0; k <= CURVE_SAMPLES; ++k) s[k] = bezier(mp0_[m], mp1_[m], mp2_[m], static_cast<float>(k) / CURVE_SAMPLES);
        samples.push_back(s);
    }
    for (int a = first; a < last; ++a) {
        for (int b = a + 1; b < last; ++b) {
            if (mfrom_[a] == mfrom_[b] && mto_[a] != mto_[b] && elanes_[mfrom_[a]] < 2) continue;
            // Straight on, a move and its way back keep to the two sides of the same street: on a
            // narrow two-way street their curves come within the conflict distance, but they never
            // cross. A turn and its way back are judged by their curves like any other pair: the
            // bodies cut the corner, the left turn's nose into the rear of the right turn at the
            // mouth it came out of. (A car waiting on a short link at the next junction's line,
            // its rear still in this one, does not hold its move against the way back in the
            // simulation: two cars meeting on the link would wait for each other for good.)
            if (is_way_back(a, b) && m_turn(a) == 0 && m_turn(b) == 0) continue;
            if (mto_[a] == mto_[b] || close(samples[a - first], samples[b - first], conflict_distance(a, b))) {
                conflicts[a].push_back(b);
                conflicts[b].push_back(a);
            }
        }
    }
}

bool RoadGraph::touches_ring(int m, bool mini) const {
    for (int e : {mfrom_[m], mto_[m]}) {
        if ((eflags_[e] & road_flag::ROUNDABOUT) != 0 && (!mini || elen_[e] < MINI_RING)) return true;
    }
    return false;
}

float RoadGraph::conflict_distance(int a, int b) const {
    if ((touches_ring(a, false) || touches_ring(b, false)) && !touches_ring(a, true) && !touches_ring(b, true)) {
        return CONFLICT_DISTANCE;
    }
    if (m_turn(a) != 0 || m_turn(b) != 0) return CONFLICT_DISTANCE + TURN_SWEEP;
    return CONFLICT_DISTANCE;
}

void RoadGraph::link_near_junctions(std::vector<std::vector<int>>& conflicts) {
    std::unordered_map<int64_t, std::vector<int>> cells;
    auto cell_of = [](glm::vec2 p) {
        return glm::ivec2(static_cast<int>(std::floor(p.x / NEAR_JUNCTION)), static_cast<int>(std::floor(p.y / NEAR_JUNCTION)));
    };
    auto eligible = [&](int n) { return npass_[n] == 0 && !node_moves(n).empty(); };
    for (int n = 0; n < node_count(); ++n) {
        if (!eligible(n)) continue;
        const glm::ivec2 c = cell_of(npos_[n]);
        cells[near_key(c.x, c.y)].push_back(n);
    }
    auto samples_of = [&](int m) {
        Samples s;
        for (int k = 0; k <= CURVE_SAMPLES; ++k) s[k] = bezier(mp0_[m], mp1_[m], mp2_[m], static_cast<float>(k) / CURVE_SAMPLES);
        return s;
    };
    std::vector<std::vector<int>> near(node_count());
    for (int n = 0; n < node_count(); ++n) {
        if (!eligible(n)) continue;
        const glm::ivec2 c = cell_of(npos_[n]);
        std::vector<Samples> mine;
        for (int m : node_moves(n)) mine.push_back(samples_of(m));
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dz = -1; dz <= 1; ++dz) {
                const auto it = cells.find(near_key(c.x + dx, c.y + dz));
                if (it == cells.end()) continue;
                for (int o : it->second) {
                    if (o <= n || glm::length(npos_[o] - npos_[n]) > NEAR_JUNCTION) continue;
                    near[n].push_back(o);
                    near[o].push_back(n);
                    const auto moves_n = node_moves(n);
                    for (int mo : node_moves(o)) {
                        const Samples theirs = samples_of(mo);
                        for (size_t k = 0; k < moves_n.size(); ++k) {
                            const int mn = moves_n[k];
                            if (mto_[mn] == mfrom_[mo] || mto_[mo] == mfrom_[mn]) continue;
                            if (close(mine[k], theirs, conflict_distance(mn, mo))) {
                                conflicts[mn].push_back(mo);
                                conflicts[mo].push_back(mn);
                            }
                        }
                    }
                }
            }
        }
    }
    nnearoff_.assign(1, 0);
    nnear_.clear();
    for (const auto& l : near) {
        nnear_.insert(nnear_.end(), l.begin(), l.end());
        nnearoff_.push_back(static_cast<int>(nnear_.size()));
    }
}

void RoadGraph::flatten_moves(const std::vector<std::vector<int>>& conflicts) {
    mcoff_.assign(1, 0);
    mc_.clear();
    for (const auto& l : conflicts) {
        mc_.insert(mc_.end(), l.begin(), l.end());
        mcoff_.push_back(static_cast<int>(mc_.size()));
    }
    // Moves are made in-edge by in-edge, so each edge's moves are one run of ids.
    std::vector<std::vector<int>> per_edge(edge_count());
    for (int m = 0; m < move_count(); ++m) per_edge[mfrom_[m]].push_back(m);
    emoff_.assign(1, 0);
    emv_.clear();
    for (const auto& l : per_edge) {
        emv_.insert(emv_.end(), l.begin(), l.end());
        emoff_.push_back(static_cast<int>(emv_.size()));
    }
}

bool RoadGraph::conflict(int a, int b) const {
    const auto l = m_conflicts(a);
    return std::find(l.begin(), l.end(), b) != l.end();
}

int RoadGraph::move_between_id(int edge_id, int to) const {
    for (int m : e_moves(edge_id)) {
        if (mto_[m] == to) return m;
    }
    return -1;
}

}  // namespace game
