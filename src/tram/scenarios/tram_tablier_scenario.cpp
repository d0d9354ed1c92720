/*
 * Runs one tram across a named bridge deck and measures how far its rails lie from the deck's
 * surface. run() finds the deck and the stretch of line on it, starts a tram before it, then
 * launches watch_ride() beside itself, which samples the sections at each physics frame. The two
 * share a RideWatch: the watcher fills in the figures, and run() clears `on` before it reads them
 * for the checks. The measuring goes on while the picture is taken halfway.
 */
#include "src/tram/scenarios/tram_tablier_scenario.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/scene3d/camera3d.h"
#include "src/essais/scenario_launcher.h"
#include "src/systems/bridge_decks.h"
#include "src/tram/tram_network.h"
#include "src/tram/tram_vehicle.h"

namespace game {

namespace {

// Both ends are distances of line points found on the deck, so the deck's real edges may lie a
// little outside them.
struct Crossing {
    std::shared_ptr<TramLine> line;
    double from = 0.0, to = 0.0;  // m along the line on the deck
};

// The first line with points on the deck, and the stretch of it there.
std::optional<Crossing> crossing_of(const TramNetwork& network, const DeckRecord& deck) {
    for (const std::shared_ptr<TramLine>& line : network.lines) {
        Crossing c{line, -1.0, -1.0};
        for (size_t i = 0; i < line->points.size(); ++i) {
            const glm::dvec2 xz(line->points[i].x, line->points[i].z);
            if (!BridgeDecks::covers(deck, xz)) continue;
            // The first covered point sets `from` and each later one moves `to`: with points at
            // 100, 110, 120 and 130 m and the middle two covered, the stretch is 110 to 120.
            if (c.from < 0.0) c.from = line->distances[i];
            c.to = line->distances[i];
        }
        // A line with a single covered point has no length on the deck and is passed over.
        if (c.from >= 0.0 && c.to > c.from) return c;
    }
    return std::nullopt;
}

// The sections' height above the rails on the ground, and how far they stray from the deck's
// surface once over it, counted until `on` goes false.
struct RideWatch {
    bool on = true;
    // Both counters go up once per section, not once per frame: five sections on the ground add
    // five.
    int ground_frames = 0;
    double ground_gap = 0.0;  // mean m of a section's origin above its track, off the deck
    int deck_frames = 0;
    double worst = 0.0;       // m, the worst |rails - deck surface| over the deck
};

// `deck` must outlive the watch. The tram may vanish between frames, which ends the loop.
engine::Task<void> watch_ride(engine::ObjectRef<TramVehicle> tram, const DeckRecord* deck, std::shared_ptr<RideWatch> w) {
    while (w->on && tram) {
        const TramLine* line = tram->guided_line().get();
        for (int k = 0; line && k < tram->part_count(); ++k) {
            const glm::dvec3 p(tram->part_transform(k).origin);
            const glm::dvec2 xz(p.x, p.z);
            const double track = line->position_at(line->project(xz)).y;
            if (!BridgeDecks::covers(*deck, xz)) {
                // The first sample on the deck freezes the mean, so the ground beyond the deck
                // never enters it.
                if (w->deck_frames == 0) {
                    // Running mean, the count raised before the division: gaps of 0.30 then 0.40
                    // give 0.30 + 0.10 / 2 = 0.35.
                    w->ground_gap += (p.y - track - w->ground_gap) / static_cast<double>(++w->ground_frames);
                }
            } else if (w->ground_frames > 0) {
                ++w->deck_frames;
                // Taking the ground gap off the section's height gives its rails: an origin at
                // 12.40 with a gap of 0.35 puts them at 12.05, which is 0.05 m off a deck at
                // 12.00.
                w->worst = std::max(w->worst, std::abs(p.y - w->ground_gap - BridgeDecks::height_on(*deck, xz)));
            }
        }
        co_await engine::physics_frame();
    }
}

}  // namespace

engine::Task<void> TramTablierScenario::run(ScenarioLauncher& r) {
    const engine::ObjectRef<TramNetwork> network = r.tree()->service<TramNetwork>(TramNetwork::NODE_NAME);
    if (!network) co_return r._fail("réseau de tram introuvable");
    const DeckRecord* deck = nullptr;
    for (const DeckRecord& d : BridgeDecks::decks()) {
        // With several records of this name, the last one is kept.
        if (d.name == DECK) deck = &d;
    }
    if (!deck) co_return r._fail(engine::format("pas de tablier « %s »", DECK));
    const std::optional<Crossing> crossing = crossing_of(*network.get(), *deck);
    if (!r._check(crossing.has_value(), engine::format("une ligne passe sur « %s »", DECK))) co_return;
    const glm::dvec2 middle = (deck->a + deck->b) * 0.5;
    if (!co_await r._wait_area(middle, AREA, DECK)) co_return;
    if (!network) co_return r._fail("réseau de tram disparu");

    // One tram of the network, taken off its line and put before the deck, clear of the others.
    if (network->trams.empty()) co_return r._fail("aucune rame");
    const engine::ObjectRef<TramVehicle> tram(network->trams.front());
    network->park_tram(*tram.get());
    double head = -1.0;
    // Tries 120, 130 and so on to 220 m before the deck until a head is accepted; the 1e-9 keeps
    // the last try in spite of rounding.
    for (double before = START_BEFORE; before <= START_FAR + 1e-9 && head < 0.0; before += START_STEP) {
        const double h = crossing->from - before;
        // A head at or before the line's start is refused: with the deck at 150 m, only 120, 130
        // and 140 are open. `head` stays at -1 when nothing fits.
        if (h > 0.0 && network->traffic().can_place(*crossing->line, h, network->guided(), tram.get())) head = h;
    }
    if (!r._check(head >= 0.0, engine::format("rame posée %.0f m avant le tablier", head >= 0.0 ? crossing->from - head : 0.0))) {
        co_return;
    }
    tram->start_on(crossing->line, head);
    auto watch = std::make_shared<RideWatch>();
    // Started while the tram is still short of the deck, since deck samples count only once the
    // ground gap is known.
    r.start(watch_ride(tram, deck, watch));

    // From the side, once the tram's middle is over the deck's middle.
    const double mid = 0.5 * (crossing->from + crossing->to) + 0.5 * TramVehicle::total_length();
    // A lost tram ends the wait too, hence the second test below. For a deck from 300 to 400 m and
    // a 40 m tram, the head must reach 370 for the tram's middle to be at 350.
    const bool halfway = co_await r._wait_until([tram, mid] { return !tram || tram->head_distance() >= mid; }, CROSS_WAIT);
    if (halfway && tram) {
        const glm::dvec2 axis = glm::normalize(deck->b - deck->a);
        // The axis turned by a quarter turn, still of unit length, so SIDE is in metres: (1, 0)
        // gives (0, -1).
        const glm::dvec2 side(axis.y, -axis.x);
        const double surface = BridgeDecks::height_on(*deck, middle);
        const glm::dvec2 eye = middle + side * SIDE;
        // Remembered before the new camera takes over, so that the game's view can be given back
        // after the capture.
        engine::ObjectRef<engine::Camera3D> game_camera(engine::Camera3D::current());
        engine::ObjectRef<engine::Camera3D> camera(r.tree()->root()->emplace_child<engine::Camera3D>("CameraTablier"));
        camera->make_current();
        camera->set_global_transform(engine::Transform3D::looking_at(glm::vec3(eye.x, surface + EYE, eye.y),
                                                                      glm::vec3(middle.x, surface + 1.5, middle.y)));
        co_await r._capture("1_rame_sur_le_tablier");
        if (game_camera) game_camera->make_current();
        if (camera) camera->queue_free();
    }
    const double beyond = crossing->to + TramVehicle::total_length();
    // The head goes one tram length past the deck, so that the rear has left it as well.
    const bool crossed = co_await r._wait_until([tram, beyond] { return !tram || tram->head_distance() >= beyond; }, CROSS_WAIT);
    watch->on = false;
    // `crossed` is also true when the tram vanished, so this test has to come before the checks.
    if (!tram) co_return r._fail("rame disparue");
    engine::log::report(engine::format("Scenario: rame sur « %s » (%.0f m) : %.2f m d'écart au plus au tablier, %d mesures ; "
                                       "%.2f m au-dessus des rails au sol",
                                       DECK, crossing->to - crossing->from, watch->worst, watch->deck_frames, watch->ground_gap));
    r._check(crossed, engine::format("la rame passe tout le tablier (%.0f m) en %.0f s au plus", crossing->to - crossing->from, CROSS_WAIT));
    // Without samples `worst` would still be 0 and the check after this one would pass on nothing.
    r._check(watch->ground_frames > 0 && watch->deck_frames > 0,
             engine::format("rame suivie avant et sur le tablier (%d et %d mesures)", watch->ground_frames, watch->deck_frames));
    r._check(watch->worst <= ON_DECK, engine::format("rails de la rame sur la surface du tablier (%.2f m d'écart au plus)", watch->worst));
}

}  // namespace game
