#pragma once
// The scenario "pnj_voitures_garees": the crowd of a street lined with parked cars, at rush hour,
// from a camera on its sidewalk. Every physics tick it reads where the pedestrians in view stand
// and counts those inside a parked car's box, those walking along a carriageway when not crossing
// it, and pairs of walkers whose bodies sink into each other ("PNJ_VOITURES" lines); each count
// must be nought.

#include <cstddef>
#include <cstdint>

#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;

class NpcParkedCarsScenario {
public:
    static constexpr const char* NAME = "pnj_voitures_garees";
    static constexpr double RUSH_HOUR = 16.0;    // h
    static constexpr double SETTLE = 9.0;        // s of game time before watching
    static constexpr double WATCH = 40.0;        // s of game time watched
    static constexpr uint64_t SEED = 20270103;   // of the spawner's generator
    static constexpr double AREA = 120.0;        // m built around the street first
    static constexpr float SEEK = 250.0f;        // m around each site a parked car is sought
    static constexpr float ON_SIDEWALK = 2.0f;   // m from a sidewalk line of the car sought
    static constexpr float BACK = 7.0f;          // m the camera stands behind the car, along the kerb
    static constexpr double EYE = 1.7;           // m above the ground
    static constexpr float RANGE = 40.0f;        // m from the camera within which people are read
    static constexpr float CAR_SLACK = 0.15f;    // m of a body's radius that may brush a car
    static constexpr float ROAD_SLACK = 0.3f;    // m inside a carriageway's edge that counts as in it
    static constexpr float BESIDE = 0.5f;        // m of a body's reach from a car's box that counts as going by it
    static constexpr size_t MIN_BESIDE = 2;      // pedestrians going by a parked car for the counts to mean something
    static constexpr float PAIR_SHARE = 0.5f;    // of the two radii nearer than which two bodies sink into each other
    static constexpr int SHOWN = 4;              // cases named in the log, of each kind

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
};

}  // namespace game
