#pragma once
// NpcSequenceShots: a short film of the crowd from the motion scenario's camera, so that gait,
// turns and foot placement can be judged frame by frame: wide shots from the fixed camera, then
// shots that follow one strolling pedestrian from its side. Taken only with a display; the camera
// is left where it was found, and the spawner's population loop as it was.

#include <string>

#include "engine/core/object.h"
#include "engine/core/task.h"

namespace engine {
class Camera3D;
}

namespace game {

class NPCBase;
class NPCSpawner;
class ScenarioLauncher;
struct NpcSite;

class NpcSequenceShots {
public:
    static constexpr int WIDE_SHOTS = 12;
    static constexpr double WIDE_STEP = 0.3;  // s of game time between two wide shots
    static constexpr int FOLLOW_SHOTS = 12;
    static constexpr double FOLLOW_STEP = 0.2;  // s
    static constexpr float FOLLOW_SIDE = 5.5f;  // m beside the pedestrian
    static constexpr double FOLLOW_AT = 10.0;   // m from the camera of the pedestrian chosen
    static constexpr float EYE_RISE = 1.6f;     // m above the body's origin
    static constexpr float AIM_RISE = 0.9f;     // m

    // Captures "pnj_<tag>_<site>_large_NN" and "pnj_<tag>_<site>_suivi_NN".
    [[nodiscard]] static engine::Task<void> shoot(ScenarioLauncher& r, engine::ObjectRef<NPCSpawner> spawner,
                                                  engine::ObjectRef<engine::Camera3D> cam, const NpcSite& site, std::string tag);
    // The strolling pedestrian in view whose distance from the camera is nearest FOLLOW_AT; nullptr
    // when none.
    [[nodiscard]] static NPCBase* choose(const engine::Camera3D& cam);
};

}  // namespace game
