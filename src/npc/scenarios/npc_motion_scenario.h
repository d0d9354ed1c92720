#pragma once
// The scenario "pnj_deplacements": how naturally the street population moves. At rush hour the
// crowd is watched at the three sites (the shopping street, the square, the tram stop) and during a
// sprint of the player through it; everything is pooled into one verdict against the pass
// thresholds "seuils" of data/npc/deplacements.json, and the sampled positions go to the journal
// "captures/pnj_deplacements_journal_<tag>.csv". "pnj_deplacements_avant" (or the argument
// "--pnj-avant") runs the same watch with the gait follower off: a baseline, reported and not
// judged.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/task.h"
#include "engine/io/json_file.h"
#include "src/npc/scenarios/npc_crowd_watch.h"

namespace game {

class ScenarioLauncher;

class NpcMotionScenario {
public:
    static constexpr const char* NAME = "pnj_deplacements";
    static constexpr const char* NAME_AVANT = "pnj_deplacements_avant";
    static constexpr std::string_view FLAG_AVANT = "--pnj-avant";
    static constexpr const char* CLASS = "NpcMotionScenario";
    static constexpr double RUSH_HOUR = 16.0;                               // h
    static constexpr double SETTLE = 9.0;                                   // s of game time before watching
    static constexpr double WATCH = 20.0;                                   // s at each site
    static constexpr uint64_t SEED = 20261114;                              // of the spawner's generator at each site
    static constexpr std::string_view DATA_PATH = "npc/deplacements.json";  // in the data folder
    static constexpr float FOV = 70.0f;                                     // °
    static constexpr double EYE = 1.7;                                      // m above the terrain
    static constexpr double PITCH = 2.0;                                    // ° up
    static constexpr double AREA = 90.0;                                    // m around each site built before watching
    static constexpr float RUN_AHEAD = 6.0f;                                // m ahead of the camera where the run starts
    static constexpr float RUN_SEEK = 30.0f;                                // m around it a sidewalk is sought
    static constexpr float RUN_LIFT = 0.3f;                                 // m above the sidewalk the player is put
    static constexpr double RUN_PAUSE = 0.5;                                // s before the run
    static constexpr double RUN_WATCH = 8.0;                                // s
    static constexpr float REACT_NEAR = 3.0f;                               // m within which reactions are looked for
    static constexpr int LEAST_PROBES = 8;
    static constexpr double LEAST_DISTANCE = 50.0;  // m, to be exceeded

    // The judged measures, in the order they are checked.
    static constexpr std::array<std::string_view, 12> MEASURES = {"glissement",
                                                                  "glissement_avant",
                                                                  "rotation_max",
                                                                  "a_coups_par_min",
                                                                  "demi_tours",
                                                                  "reculons_s",
                                                                  "blocage_max",
                                                                  "passants_traverses_par_min",
                                                                  "obstacles_traverses_par_min",
                                                                  "apparitions_nettes",
                                                                  "disparitions_en_vue",
                                                                  "arrets_sur_voie"};
    using Measures = std::array<double, 12>;

    // The thresholds as read: the "seuils" object, or an empty one and why ("" when read).
    struct Thresholds {
        engine::io::Json seuils = engine::io::Json::object();
        std::string problem;
    };
    struct Judged {
        std::string label;
        bool pass = false;
    };

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r, bool previous = false);
    // The "seuils" object of the data file; an empty object when the file is missing, cannot be
    // read, is not JSON, or holds no "seuils" object.
    [[nodiscard]] static engine::io::Json thresholds();
    [[nodiscard]] static Thresholds read_thresholds(const std::filesystem::path& file);
    [[nodiscard]] static Thresholds read_thresholds();  // the data folder's file
    // One check per measure whose threshold is present, in MEASURES order; a threshold that is not
    // a number is named in a warning and not judged. A measure passes at most its threshold.
    [[nodiscard]] static std::vector<Judged> judge(const engine::io::Json& seuils, const Measures& measures);
    // The pooled measures of a run's watches, and the total line's figures.
    struct Pooled {
        NpcMotionTotals t;
        double time = 0.0;  // s, summed watch times
        double minutes = 0.01;
        Measures measures{};
    };
    [[nodiscard]] static Pooled pool(std::span<const NpcCrowdWatch::Watch* const> watches);
    [[nodiscard]] static std::string total_line(const Pooled& p);
};

}  // namespace game
