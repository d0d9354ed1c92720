#pragma once
// The scenario "npc_walk": every pedestrian in front of the camera, in three phases.
// 1. Every pedestrian scene of the spawner, in rows of eight: idle, then walking toward the
//    camera with its limbs moving and its feet on the ground; the triangles of each and the
//    textures they use ("NPC ..." lines).
// 2. Twelve dressed pedestrians in the rain, standing then walking: each prop in its hand, on
//    its bone, pushed by both hands or on the ground, the arms taken out of their rest; the
//    umbrella carrier knocked down lets go of the umbrella.
// 3. Crowds of 15, 30 and 60 placed by the spawner ("--npc-seed=" seeds it): on the sidewalks,
//    and never two close ones overlapping ("NPC_PERF" and "NPC_OVERLAP" lines).

#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;

class NpcWalkScenario {
public:
    static constexpr const char* NAME = "npc_walk";
    static constexpr int ROW = 8;                  // scenes a row in phase 1
    static constexpr float ROW_AHEAD = 6.5f;       // m ahead of the camera, first row
    static constexpr float ROW_STEP = 2.5f;        // m between rows
    static constexpr float COLUMN = 1.1f;          // m between columns
    static constexpr float WALK_TO = 10.0f;        // m toward the camera each walks
    static constexpr double GROUND_SLACK = 0.5;    // m between the feet and the drawn ground
    static constexpr float DEMO_AHEAD = 8.0f;      // m, the demonstration row
    static constexpr float DEMO_STEP = 1.3f;       // m between demonstration pedestrians
    static constexpr float HAND_GAP = 0.12f;       // m from a held prop or the handlebar to its hand
    static constexpr float BONE_GAP = 0.05f;       // m from a worn prop to its bone
    static constexpr float GRIP_GAP = 0.1f;        // m from a hand to a pushed handle or the leash
    static constexpr float WHEELS_GAP = 0.03f;     // m between a pushed prop's wheels and the feet
    static constexpr double ON_GROUND = 0.25;      // m between a prop on the ground and the ground
    static constexpr double ARM_TAKEN = 15.0;      // ° at least from the arm's rest
    static constexpr float KNOCK = 6.0f;           // m/s of the blow that fells the umbrella carrier
    static constexpr double CROWD_WAIT = 3.0;      // s a small crowd stands before it is judged
    static constexpr double WATCH = 6.0;           // s of game time the larger crowds are watched
    static constexpr float CLOSE_RANGE = 30.0f;    // m from the camera a pedestrian is watched
    static constexpr float PAIR_RANGE = 3.0f;      // m beyond which a pair is not close
    static constexpr float OVERLAP_SLACK = 0.02f;  // m a close pair may press into each other
    static constexpr int SHOWN_OVERLAPS = 3;

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
};

}  // namespace game
