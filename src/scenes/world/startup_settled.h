#pragma once
// StartupSettled: whether everything the start-up set going has come to rest, so that what is
// counted, compared or timed from then on is the game's steady work and not the end of its
// loading: the game playable, the world's extras built (bridges, landmarks, the tram and bus
// networks), the train network and the road traffic set up, the streamed world idle (every tile
// standing and finished, the far ring placed), the tile cache's held entries written, and no task
// queued or running on the worker pool (the networks' analyses, the caches written on a first
// start, the far meshes). Scenarios, captures and the tests that start the whole game wait on it.

#include "engine/core/task.h"

namespace engine {
class SceneTree;
}

namespace game {

class StartupSettled {
public:
    // What is still at work ("jouable", "ponts", "monuments", "TramNetwork", "BusNetwork",
    // "TrainNetwork", "circulation", the world's busy part, "écriture du cache de tuiles",
    // "tâches de fond"), or nullptr once the start-up has settled. A tree without a city node
    // needs only "jouable".
    [[nodiscard]] static const char* busy_part(const engine::SceneTree& tree);
    [[nodiscard]] static bool is_settled(const engine::SceneTree& tree) { return busy_part(tree) == nullptr; }
    // Ends once the start-up has settled. It has no deadline of its own: a run that never
    // settles is ended by its stall watch, which names the step it waited at.
    [[nodiscard]] static engine::Task<void> wait(engine::SceneTree& tree);
};

}  // namespace game
