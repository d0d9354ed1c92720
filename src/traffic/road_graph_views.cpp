/*
 * Builds shared view objects for edges, moves and junctions on first request and caches them by
 * index in the graph. A view copies its values from the graph's arrays when it is made, so later
 * changes to those arrays do not reach it. Its pointer g leads back to the graph for lookups of
 * moves, and release clears that pointer before dropping the caches. Build the graph fully before
 * asking for views.
 */
#include "src/traffic/road_graph_views.h"

namespace game {

const std::vector<std::shared_ptr<const RoadGraph::Move>>& RoadGraph::Edge::moves() const {
    // The flag, not an empty cache, marks the work as done, so an edge without moves is looked up
    // once. After release, a list already made is still returned; one never made stays empty.
    if (!moves_made && g) {
        for (int m : g->e_moves(id)) moves_cache.push_back(g->move(m));
        moves_made = true;
    }
    return moves_cache;
}

std::vector<std::shared_ptr<const RoadGraph::Move>> RoadGraph::Junction::moves() const {
    // The vector is new on each call, but its elements are the graph's cached move views.
    std::vector<std::shared_ptr<const Move>> out;
    if (!g) return out;
    for (int m : g->node_moves(id)) out.push_back(g->move(m));
    return out;
}

std::shared_ptr<const RoadGraph::Edge> RoadGraph::edge(int i) const {
    if (i < 0 || i >= edge_count()) return nullptr;
    // The cache is sized on first use, and this const method writes to it. Views already made
    // survive a resize unless their index is cut off.
    if (edge_views_.size() != static_cast<size_t>(edge_count())) edge_views_.resize(edge_count());
    auto& v = edge_views_[i];
    if (!v) {
        v = std::make_shared<Edge>();
        v->g = this;
        v->id = i;
        v->a = ea_[i];
        v->b = eb_[i];
        v->length = elen_[i];
        v->trim0 = et0_[i];
        v->trim1 = et1_[i];
        v->lanes = elanes_[i];
        v->opp_lanes = eopp_[i];
        v->bus = ebus_[i];
        v->opp_bus = eobus_[i];
        v->lane_w = elw_[i];
        v->speed = espd_[i];
        v->rank = erank_[i];
        v->flags = eflags_[i];
        v->control = e_control(i);
        v->reverse = erev_[i];
        v->osm_id = eosm_[i];
        v->weight = ewt_[i];
    }
    return v;
}

std::shared_ptr<const RoadGraph::Move> RoadGraph::move(int i) const {
    if (i < 0 || i >= move_count()) return nullptr;
    if (move_views_.size() != static_cast<size_t>(move_count())) move_views_.resize(move_count());
    auto& v = move_views_[i];
    if (!v) {
        v = std::make_shared<Move>();
        v->g = this;
        v->id = i;
        v->from_edge = mfrom_[i];
        v->to_edge = mto_[i];
        v->node = mnode_[i];
        // The mturn_ byte holds the turn plus one, so it is read through m_turn.
        v->turn = m_turn(i);
        v->p0 = mp0_[i];
        v->p1 = mp1_[i];
        v->p2 = mp2_[i];
        v->length = mlen_[i];
    }
    return v;
}

std::shared_ptr<const RoadGraph::Junction> RoadGraph::node(int i) const {
    if (i < 0 || i >= node_count()) return nullptr;
    if (node_views_.size() != static_cast<size_t>(node_count())) node_views_.resize(node_count());
    auto& v = node_views_[i];
    if (!v) {
        v = std::make_shared<Junction>();
        v->g = this;
        v->id = i;
        v->pos = npos_[i];
        const auto in = node_in(i), out = node_out(i), near = node_near(i);
        // The spans point into the graph's arrays; copying them lets a held view keep its lists
        // after release.
        v->in_edges.assign(in.begin(), in.end());
        v->out_edges.assign(out.begin(), out.end());
        v->near.assign(near.begin(), near.end());
        v->pass_through = npass_[i] != 0;
    }
    return v;
}

std::vector<std::shared_ptr<const RoadGraph::Edge>> RoadGraph::all_edges() const {
    std::vector<std::shared_ptr<const Edge>> out;
    out.reserve(edge_count());
    for (int i = 0; i < edge_count(); ++i) out.push_back(edge(i));
    return out;
}

std::shared_ptr<const RoadGraph::Move> RoadGraph::move_between(int edge_id, int to) const {
    // With no such move the id is -1, which move turns into null.
    return move(move_between_id(edge_id, to));
}

void RoadGraph::release() {
    // Callers may still hold views after the caches are cleared, so g must be nulled while the
    // graph can still reach them.
    for (auto& v : edge_views_) {
        if (v) v->g = nullptr;
    }
    for (auto& v : move_views_) {
        if (v) v->g = nullptr;
    }
    for (auto& v : node_views_) {
        if (v) v->g = nullptr;
    }
    edge_views_.clear();
    move_views_.clear();
    node_views_.clear();
}

}  // namespace game
