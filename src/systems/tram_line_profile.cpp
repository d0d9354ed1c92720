// The height profile of a guided line: on or above the ground across the track, onto the bridge
// decks it runs along, under the decks that cross above it with room to spare, with bounded
// grades, rounded vertical curves and smoothed heights.

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "src/systems/bridge_decks.h"
#include "src/systems/terrain_mesher.h"
#include "src/systems/tram_line.h"

namespace game {
namespace {

// Heights come from a pipeline that _compute_heights runs in order: find the deck under each
// point, fill the dips in those decks, build floor and ceiling bounds from ground and decks, then
// pick a height between them. NaN marks a point with no deck, and an infinite bound means no
// limit. The steps share the line's distances, which must already be filled and ascending, and its
// structures, which the deck search and the bounds step rewrite as they find bridges and dives.
// Where bounds conflict, the ceiling wins over the floor.
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NO_DECK = std::numeric_limits<double>::quiet_NaN();
constexpr int NO_SEGMENT = -1;

// Calls fn(deck) for every deck of the point's cell, without allocating.
template <typename Fn>
void for_decks_at(glm::dvec2 p, Fn fn) {
    const std::span<const DeckRecord> all = BridgeDecks::decks();
    for (const uint32_t k : BridgeDecks::candidates_at(p)) {
        if (k < all.size()) fn(all[k]);
    }
}

// Difference of the neighbouring points, one-sided at the line's ends. It is not normalised, and
// it is zero for a single point or coinciding neighbours, so callers test the length before
// dividing by it.
glm::dvec2 local_direction(std::span<const glm::dvec2> flat, int i) {
    const int n = static_cast<int>(flat.size());
    const auto at = [&](int k) { return flat[static_cast<size_t>(std::clamp(k, 0, n - 1))]; };
    return at(i + 1) - at(i - 1);
}

bool below_or_none(int code) { return code == NO_SEGMENT || code == TramLine::BELOW; }

}  // namespace

std::vector<const DeckRecord*> TramLine::_decks_at(glm::dvec2 p) {
    std::vector<const DeckRecord*> out;
    for_decks_at(p, [&](const DeckRecord& deck) { out.push_back(&deck); });
    return out;
}

// The cell asked for does not matter: the call is made for the table building it can set off, and
// its result is dropped.
void TramLine::prepare_decks() { (void)BridgeDecks::candidates_at({0.0, 0.0}); }

// Layers belong to segments, so a point between two of them takes the higher. With layers 0 and 1
// the middle point is on 1, which keeps a layer 1 deck starting there from counting as a deck
// above the track.
int TramLine::layer_at(int i) const {
    const int segments = static_cast<int>(layers.size());
    if (segments == 0) return 0;
    if (i <= 0) return layers.front();
    if (i >= segments) return layers.back();
    return std::max(layers[static_cast<size_t>(i) - 1], layers[static_cast<size_t>(i)]);
}

bool TramLine::deck_above(const DeckRecord& deck, int i) const { return deck.layer > layer_at(i); }

// Highest deck that covers the point and runs along the track, or NaN when there is none. The dot
// product is taken absolute because a deck's axis may point against the line; a deck that crosses
// at a steep angle is rejected. Without a track direction the alignment test is skipped.
double TramLine::_deck_height(std::span<const glm::dvec2> flat, int i, int level) const {
    const glm::dvec2 p = flat[static_cast<size_t>(i)];
    const glm::dvec2 dir = local_direction(flat, i);
    const double dir_len = glm::length(dir);
    double best = NO_DECK;
    for_decks_at(p, [&](const DeckRecord& deck) {
        if (level != ANY_LEVEL && deck.layer != level) return;
        if (!BridgeDecks::covers(deck, p)) return;
        if (dir_len > 0.0) {
            const glm::dvec2 axis = deck.b - deck.a;
            const double axis_len = glm::length(axis);
            if (axis_len <= 0.0) return;
            if (std::abs(glm::dot(dir, axis)) / (dir_len * axis_len) < BridgeDecks::ALONG_ALIGN) return;
        }
        const double h = BridgeDecks::height_on(deck, p);
        if (std::isnan(best) || h > best) best = h;
    });
    return best;
}

// Returns the raw deck height per point and turns GROUND segments into BRIDGE on the way, so it
// has to run before _profile reads the structures. BELOW segments are left as they are.
std::vector<double> TramLine::_deck_heights(std::span<const glm::dvec2> flat) {
    const int n = static_cast<int>(flat.size());
    const auto seg = [&](int s) -> uint8_t& { return structures[static_cast<size_t>(s)]; };
    std::vector<double> same(static_cast<size_t>(n), NO_DECK);
    for (int i = 0; i < n; ++i) {
        const int layer = layer_at(i);
        if (layer > 0) same[static_cast<size_t>(i)] = _deck_height(flat, i, layer);
    }
    // Both ends must lie on a deck of the line's own layer; one end alone could be just the
    // bridge's edge.
    for (int s = 0; s + 1 < n; ++s) {
        if (seg(s) == GROUND && !std::isnan(same[static_cast<size_t>(s)]) && !std::isnan(same[static_cast<size_t>(s) + 1])) {
            seg(s) = BRIDGE;
        }
    }
    std::vector<double> out(static_cast<size_t>(n), NO_DECK);
    for (int i = 0; i < n; ++i) {
        const bool touches = (i > 0 && seg(i - 1) == BRIDGE) || (i + 1 < n && seg(i) == BRIDGE);
        // Any layer is accepted here, since the segment is already known to be a bridge. A bridge
        // point without an aligned deck stays NaN and is later treated as an ordinary ground
        // point.
        if (touches) out[static_cast<size_t>(i)] = _deck_height(flat, i);
    }
    // Bridges grow over the points that still lie on an aligned deck, forward then backward.
    for (int i = 1; i < n; ++i) {
        // Growth chains: a height set here lets the next point continue from it, until a point has
        // no aligned deck or the segment is not GROUND.
        if (!std::isnan(out[static_cast<size_t>(i)]) || std::isnan(out[static_cast<size_t>(i) - 1]) || seg(i - 1) != GROUND) continue;
        const double h = _deck_height(flat, i);
        if (std::isnan(h)) continue;
        out[static_cast<size_t>(i)] = h;
        seg(i - 1) = BRIDGE;
    }
    for (int i = n - 2; i >= 0; --i) {
        if (!std::isnan(out[static_cast<size_t>(i)]) || std::isnan(out[static_cast<size_t>(i) + 1]) || seg(i) != GROUND) continue;
        const double h = _deck_height(flat, i);
        if (std::isnan(h)) continue;
        out[static_cast<size_t>(i)] = h;
        seg(i) = BRIDGE;
    }
    return out;
}

std::vector<double> TramLine::fill_deck_dips(std::span<const double> decks, std::span<const double> ground,
                                             std::span<const float> dist) {
    const size_t n = decks.size();
    std::vector<double> out(decks.begin(), decks.end());
    for (size_t i = 0; i < n; ++i) {
        if (std::isnan(decks[i])) continue;
        double top = decks[i];
        // Highest level found on each side within DECK_DIP. Taking the lower of the two fills only
        // real dips: with 5.4 on the left and 5.3 on the right, a deck at 5.0 rises to 5.3. At the
        // end of the line one side stays at -INF, so nothing is filled.
        double level[2] = {-INF, -INF};
        const auto visit = [&](size_t j, int side) {
            const double r = std::abs(static_cast<double>(dist[j]) - dist[i]);
            if (r > DECK_END_REACH) return false;
            // Nearby ground pulls the deck up so that the track can reach it at MAX_GRADE: ground
            // at 6.0 that is 10 m away asks for at least 5.4 here.
            if (std::isnan(decks[j])) top = std::max(top, ground[j] - MAX_GRADE * r);
            if (r <= DECK_DIP) level[side] = std::max(level[side], std::isnan(decks[j]) ? ground[j] : decks[j]);
            return true;
        };
        for (size_t j = i; j-- > 0;) {
            if (!visit(j, 0)) break;
        }
        for (size_t j = i + 1; j < n; ++j) {
            if (!visit(j, 1)) break;
        }
        out[i] = std::max(top, std::min(level[0], level[1]));
    }
    return out;
}

std::vector<double> TramLine::_fill_dips(std::span<const double> decks, std::span<const glm::dvec2> flat) const {
    std::vector<double> ground(decks.size(), NO_DECK);
    for (size_t i = 0; i < decks.size(); ++i) {
        // Ground is sampled only off the decks; fill_deck_dips does not read the NaN left at deck
        // points.
        if (std::isnan(decks[i])) ground[i] = TerrainMesher::height_at(flat[i]);
    }
    return fill_deck_dips(decks, ground, distances);
}

// Highest track level that still clears the decks crossing above, INF when none counts. A deck at
// 12 over terrain at 6 gives 7.8, while one at 7.5 rises only 1.5 m above that terrain and is
// ignored.
double TramLine::_underpass_limit(std::span<const glm::dvec2> flat, int i) const {
    const glm::dvec2 p = flat[static_cast<size_t>(i)];
    double limit = INF;
    double terrain = NO_DECK;
    for_decks_at(p, [&](const DeckRecord& deck) {
        if (!deck_above(deck, i) || !BridgeDecks::covers(deck, p)) return;
        if (std::isnan(terrain)) terrain = TerrainMesher::height_at(p);
        const double h = BridgeDecks::height_on(deck, p);
        if (h >= terrain + UNDERPASS_MIN_RISE) limit = std::min(limit, h - UNDERPASS_CLEARANCE);
    });
    return limit;
}

// Highest ground under the centre and both sides of the track, so that a cross slope does not bury
// one side. The direction is that of point i even when the sample lies halfway to a neighbour.
double TramLine::_ground_across(std::span<const glm::dvec2> flat, int i, glm::dvec2 at) const {
    const double centre = TerrainMesher::height_at(at);
    if (ground_half_width <= 0.0f) return centre;
    const glm::dvec2 dir = local_direction(flat, i);
    const double len = glm::length(dir);
    if (len <= 0.0) return centre;
    const glm::dvec2 side = glm::dvec2(-dir.y, dir.x) * (static_cast<double>(ground_half_width) / len);
    return std::max({centre, TerrainMesher::height_at(at + side), TerrainMesher::height_at(at - side)});
}

std::vector<double> TramLine::_cone(std::span<const double> values, int sign, double grade) const {
    std::vector<double> v(values.begin(), values.end());
    const auto limit = [&](size_t i, size_t j) {
        const double x = std::abs(static_cast<double>(distances[i]) - distances[j]);
        v[i] = sign > 0 ? std::max(v[i], v[j] - grade * x) : std::min(v[i], v[j] + grade * x);
    };
    for (size_t i = 1; i < v.size(); ++i) limit(i, i - 1);
    // Starts at the last point but one; the size test keeps an empty input from wrapping below
    // zero.
    for (size_t i = v.size() - (v.empty() ? 0 : 1); i-- > 0;) limit(i, i + 1);
    return v;
}

std::vector<double> TramLine::_round_corners(std::span<const double> values, std::span<const double> decks,
                                             int sign) const {
    // At 13.2 m the parabola has dropped 0.792 m, the same as the 0.06 grade. Further out the
    // grade bound already applied by _cone is the stronger one, so the search can stop there.
    const double reach = 2.0 * MAX_GRADE * VERTICAL_RADIUS;
    const double two_r = 2.0 * VERTICAL_RADIUS;
    const size_t n = values.size();
    std::vector<double> out(values.begin(), values.end());
    for (size_t i = 0; i < n; ++i) {
        const bool on_deck = !std::isnan(decks[i]);
        if (sign < 0 && on_deck) continue;
        double best = values[i];
        const auto visit = [&](size_t j) {
            const double x = static_cast<double>(distances[j]) - distances[i];
            if (std::abs(x) > reach) return false;
            // Each point carries a parabola of the vertical radius, and the envelope of them all
            // rounds the corners: 10 m away it has moved 0.45 m.
            const double v = values[j] - sign * x * x / two_r;
            best = sign > 0 ? std::max(best, v) : std::min(best, v);
            return true;
        };
        for (size_t j = i; j-- > 0;) {
            if (!visit(j)) break;
        }
        for (size_t j = i + 1; j < n; ++j) {
            if (!visit(j)) break;
        }
        // Rounding may lift the track off a deck by no more than DECK_BAND.
        out[i] = on_deck ? std::min(best, values[i] + DECK_BAND) : best;
    }
    return out;
}

// Repeated weighted averaging that is clamped to the original bound after each pass, so a smoothed
// floor does not sink below it and a smoothed ceiling does not rise above it.
std::vector<double> TramLine::_smooth_bound(std::span<const double> bound, int sign) const {
    const size_t n = bound.size();
    std::vector<double> cur(bound.begin(), bound.end()), next(n);
    // Slightly wider than the window, so a neighbour at exactly SMOOTH_HALF keeps a positive
    // weight.
    const double span = SMOOTH_HALF + 0.001;
    for (int pass = 0; pass < SMOOTH_PASSES; ++pass) {
        for (size_t i = 0; i < n; ++i) {
            double sum = cur[i], weight = 1.0;
            const auto visit = [&](size_t j) {
                const double x = std::abs(static_cast<double>(distances[j]) - distances[i]);
                if (x > SMOOTH_HALF) return false;
                const double w = 1.0 - x / span;
                sum += w * cur[j];
                weight += w;
                return true;
            };
            for (size_t j = i; j-- > 0;) {
                if (!visit(j)) break;
            }
            for (size_t j = i + 1; j < n; ++j) {
                if (!visit(j)) break;
            }
            const double mean = sum / weight;
            next[i] = sign > 0 ? std::max(mean, bound[i]) : std::min(mean, bound[i]);
        }
        cur.swap(next);
    }
    return cur;
}

// Combines the bounds into one height per point. It expects the filled deck heights, and marks
// GROUND segments as BELOW where the track has to go under its own floor.
std::vector<double> TramLine::_profile(std::span<const glm::dvec2> flat, std::span<const double> decks) {
    const int n = static_cast<int>(flat.size());
    const auto N = static_cast<size_t>(n);
    const auto code = [&](int s) { return s < 0 || s >= n - 1 ? NO_SEGMENT : static_cast<int>(structures[static_cast<size_t>(s)]); };
    const auto go_below = [&](int i) {
        for (const int s : {i - 1, i}) {
            if (code(s) == GROUND) structures[static_cast<size_t>(s)] = BELOW;
        }
    };
    std::vector<double> ground(N), low(N), high_below(N, INF), high_deck(N, INF);
    for (int i = 0; i < n; ++i) ground[static_cast<size_t>(i)] = _ground_across(flat, i, flat[static_cast<size_t>(i)]);
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<size_t>(i);
        if (!std::isnan(decks[k])) {
            // Ground standing above the deck lifts the track by DECK_BAND at most: over a deck at
            // 5.0, ground at 5.2 gives 5.2 and ground at 7.0 gives 5.35.
            low[k] = std::max(decks[k], std::min(ground[k], decks[k] + DECK_BAND));
            high_deck[k] = decks[k] + DECK_BAND;
            continue;
        }
        high_below[k] = _underpass_limit(flat, i);
        // A point counts as below only when no neighbouring segment is at the surface. The n > 1
        // test keeps a single point, which has no segments, on the ground.
        if (below_or_none(code(i - 1)) && below_or_none(code(i)) && n > 1) {
            low[k] = -INF;
            high_below[k] = std::min(high_below[k], ground[k]);
            continue;
        }
        low[k] = ground[k];
        // Midpoints count for both ends of a segment: with both ends at least that high, the
        // straight track between them clears a hump in the middle.
        if (i > 0) low[k] = std::max(low[k], _ground_across(flat, i, (flat[k] + flat[k - 1]) * 0.5));
        if (i + 1 < n) low[k] = std::max(low[k], _ground_across(flat, i, (flat[k] + flat[k + 1]) * 0.5));
    }
    high_below = _round_corners(_cone(high_below, -1, MAX_GRADE), decks, -1);
    // Away from a deck the ceiling climbs at the steeper deck grade, so the track can come down to
    // it: 10 m from a limit of 5.35 it is 6.25.
    std::vector<double> ceiling = _cone(high_deck, -1, MAX_DECK_GRADE);
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<size_t>(i);
        ceiling[k] = std::min(ceiling[k], high_below[k]);
        if (std::isnan(decks[k]) && std::isfinite(low[k]) && high_below[k] < low[k] - 0.05) {
            // Removing the floor before it is graded and smoothed keeps this point's ground from
            // pushing its neighbours up against the underpass.
            low[k] = -INF;  // the track dives under
            go_below(i);
        }
    }
    // Kept before grading and smoothing, so the last loop compares with each point's own ground.
    const std::vector<double> floor_bound = low;
    low = _smooth_bound(_round_corners(_cone(low, +1, MAX_GRADE), decks, +1), +1);
    std::vector<double> heights(N);
    std::vector<bool> capped(N);
    for (size_t k = 0; k < N; ++k) {
        const double h = std::min({low[k], high_below[k], ceiling[k]});
        capped[k] = high_below[k] < low[k];
        // A line wholly below the surface has no finite floor, so it falls back to the ground
        // height.
        heights[k] = std::isfinite(h) ? h : ground[k];
    }
    // The cut where a ceiling meets the floor leaves a kink. The smoothed copy does not exceed the
    // heights, so using it near such a cut keeps the clearance.
    const std::vector<double> rounded = _smooth_bound(heights, -1);
    const double reach = 3.0 * SMOOTH_HALF;
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<size_t>(i);
        if (!std::isnan(decks[k])) continue;
        bool near_cap = false;
        // Looks at six points each way and within 18 m, so the smoothing stays local to the
        // underpass. Deck points were skipped above and keep their height.
        for (int j = std::max(0, i - 6); j <= std::min(n - 1, i + 6) && !near_cap; ++j) {
            near_cap = capped[static_cast<size_t>(j)] &&
                       std::abs(static_cast<double>(distances[static_cast<size_t>(j)]) - distances[k]) <= reach;
        }
        if (!near_cap) continue;
        heights[k] = rounded[k];
        if (std::isfinite(floor_bound[k]) && heights[k] < floor_bound[k] - 0.02) go_below(i);
    }
    return heights;
}

// Needs distances, structures and layers set beforehand. The profile uses the filled decks, while
// bases keeps the raw deck height, so the track may stand above its base where a dip was filled.
void TramLine::_compute_heights(std::span<const glm::dvec2> flat) {
    const std::vector<double> decks = _deck_heights(flat);
    const std::vector<double> filled = _fill_dips(decks, flat);
    const std::vector<double> heights = _profile(flat, filled);
    points.resize(flat.size());
    bases.resize(flat.size());
    for (size_t i = 0; i < flat.size(); ++i) {
        points[i] = glm::vec3(static_cast<float>(flat[i].x), static_cast<float>(heights[i]), static_cast<float>(flat[i].y));
        bases[i] = static_cast<float>(std::isnan(decks[i]) ? TerrainMesher::height_at(flat[i]) : decks[i]);
    }
}

}  // namespace game
