#include "src/npc/npc_avoidance.h"

namespace game {

void NpcAvoidance::stand(NPCBase&) {}

double NpcAvoidance::pace(const NPCBase&) { return 1.0; }

double NpcAvoidance::offset(const NPCBase&) { return 0.0; }

glm::vec3 NpcAvoidance::steer(NPCBase&, glm::vec3, glm::vec3 proposed, double) { return proposed; }

glm::vec3 NpcAvoidance::steer_velocity(NPCBase&, glm::vec3 velocity, double) { return velocity; }

}  // namespace game
