#pragma once
// NpcTrace: one line describing a pedestrian for the logs: its node and scene, behaviour,
// place, state and wait, lane, pace and speed, partner and group, route, the nearest sidewalk
// point within 6 m and whether it pushes a bike. Main thread.

#include <string>

namespace game {

class NPCBase;

class NpcTrace {
public:
    static constexpr float SIDEWALK_REACH = 6.0f;  // m

    [[nodiscard]] static std::string line(const NPCBase& npc);
};

}  // namespace game
