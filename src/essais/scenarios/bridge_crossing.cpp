/*
 * Works out, from a deck's outline alone, which straight lines a car can follow from one end to
 * the other, and starts the run that drives one. The axis gives a frame in which a line is a
 * single offset across the deck. The outline is cut at inner stations, the pieces are intersected
 * into a common corridor, and its middle and half width yield the offsets to try. These steps are
 * pure computation on the deck record; only the final coroutine touches the runner and the car.
 */
#include "src/essais/scenarios/bridge_crossing.h"

#include <glm/geometric.hpp>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "engine/core/format.h"
#include "engine/core/object.h"
#include "engine/core/utf8.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/world3d.h"
#include "src/essais/scenarios/bridge_crossing_run.h"
#include "src/systems/bridge_decks.h"

namespace game {

// An axis of no length gets the direction (0, 1) instead of a division by zero, so u and w remain
// unit vectors; w is then (1, 0).
DeckFrame DeckFrame::of(const DeckRecord& deck) {
    DeckFrame f;
    f.a = deck.a;
    const glm::dvec2 ab = deck.b - deck.a;
    f.length = glm::length(ab);
    f.u = f.length > 0.0 ? ab / f.length : glm::dvec2(0.0, 1.0);
    f.w = {f.u.y, -f.u.x};
    return f;
}

glm::dvec2 DeckFrame::station(int k) const {
    return a + u * (length * static_cast<double>(k) / BridgeCrossing::STATIONS);
}

std::vector<glm::dvec2> BridgeCrossing::cut_intervals(const DeckRecord& deck, glm::dvec2 c, glm::dvec2 w) {
    // Offsets along w where the cut line meets the outline's sides; between two in turn the line
    // runs inside (even-odd).
    std::vector<double> hits;
    const auto& ring = deck.outline;
    const size_t n = ring.size();
    // Sides of the cut line are told apart by the sign of the distance along its normal; a
    // vertex on the line counts on the far side, so that each crossing is counted once.
    const glm::dvec2 normal(-w.y, w.x);
    for (size_t i = 0; i < n; ++i) {
        const glm::dvec2 p = ring[i];
        const glm::dvec2 q = ring[(i + 1) % n];
        const double sp = glm::dot(p - c, normal);
        const double sq = glm::dot(q - c, normal);
        // Ends on the same side mean no crossing. Passing this test also means sp and sq differ,
        // so the division below is sound: sp = 3 and sq = −1 put the crossing three quarters of
        // the way from p to q.
        if ((sp > 0.0) == (sq > 0.0)) continue;
        const double t = glm::dot(p + (q - p) * (sp / (sp - sq)) - c, w);
        if (std::abs(t) > CUT_REACH) continue;
        hits.push_back(t);
    }
    std::sort(hits.begin(), hits.end());
    std::vector<glm::dvec2> out;
    for (size_t i = 0; i + 1 < hits.size(); i += 2) out.emplace_back(hits[i], hits[i + 1]);
    return out;
}

// Takes the widest piece at each station and intersects them all: pieces −6 … 4 and −5 … 6 leave
// −5 … 4, whose middle is −0.5. Stations where the cut finds nothing do not narrow the corridor.
std::optional<double> BridgeCrossing::deck_middle_offset(const DeckRecord& deck) {
    const DeckFrame f = DeckFrame::of(deck);
    double lo = -1e300;
    double hi = 1e300;
    bool any = false;
    for (int k = 1; k < STATIONS; ++k) {
        const std::vector<glm::dvec2> pieces = cut_intervals(deck, f.station(k), f.w);
        if (pieces.empty()) continue;
        glm::dvec2 widest = pieces.front();
        for (const glm::dvec2 p : pieces) {
            if (p.y - p.x > widest.y - widest.x) widest = p;
        }
        lo = std::max(lo, widest.x);
        hi = std::min(hi, widest.y);
        any = true;
    }
    if (!any || hi - lo < MIN_CORRIDOR) return std::nullopt;
    return (lo + hi) / 2.0;
}

// Tests the outline at the stations only, not between them.
bool BridgeCrossing::deck_middle_offset_fits(const DeckRecord& deck, double mid, double half) {
    const DeckFrame f = DeckFrame::of(deck);
    for (int k = 1; k < STATIONS; ++k) {
        const glm::dvec2 c = f.station(k);
        if (!engine::geom::point_in_polygon(deck.outline, c + f.w * (mid + half)) ||
            !engine::geom::point_in_polygon(deck.outline, c + f.w * (mid - half))) {
            return false;
        }
    }
    return true;
}

// Grows in whole metres while both sides still fit, so the result is rounded down; 0 means that
// not even 1 m each side fits.
int BridgeCrossing::corridor_half_width(const DeckRecord& deck, double mid) {
    int half = 0;
    while (half < MAX_HALF && deck_middle_offset_fits(deck, mid, half + 1.0)) ++half;
    return half;
}

std::vector<double> BridgeCrossing::candidate_offsets(double mid, int half_width) {
    std::vector<double> out{mid};
    // A half width of 5 gives floor(3.5) = 3, so seven offsets from mid − 3 to mid + 3; a half
    // width of 2 gives 0, and only mid is tried.
    const int reach = static_cast<int>(std::floor(std::max(half_width - EDGE_KEEP, 0.0)));
    for (int k = 1; k <= reach; ++k) {
        out.push_back(mid + k);
        out.push_back(mid - k);
    }
    return out;
}

std::string BridgeCrossing::capture_name(const std::string& bridge_name) {
    std::string out = "pont_";
    // Decoded to whole characters first, since an accented letter takes several bytes in UTF-8 and
    // could not be lowered byte by byte.
    for (const char32_t c : engine::utf8::decode(bridge_name)) {
        engine::utf8::append(out, c == U' ' || c == U'-' ? U'_' : engine::utf8::to_lower(c));
    }
    return out;
}

// Both directions are turned into angles before they are compared, and the sign is dropped. Rising
// at 1 m/s while moving at 20 m/s gives 0° on a slope of 0.05 and about 2.9° on a flat deck.
double BridgeCrossing::takeoff_angle(double vertical_speed, double horizontal_speed, double slope) {
    return std::abs(std::atan2(vertical_speed, horizontal_speed) - std::atan(slope)) * 180.0 / std::numbers::pi;
}

// The strings are taken by value so that they live in the coroutine across its waits. The runner
// and the car are references and must outlast the task.
engine::Task<void> BridgeCrossing::cross(ScenarioLauncher& runner, VehicleBase& car, std::string qid,
                                         std::string bridge_name) {
    BridgeCrossingRun run(runner, car, std::move(qid), std::move(bridge_name));
    co_await run.play();
}

}  // namespace game
