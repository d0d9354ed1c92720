#pragma once
// RemiseEssai: the world reset of one vehicle between two scenarios, back to its spawn place
// with the road traffic cleared around it.

namespace engine {
class Node;
}

namespace game {

class RoadTraffic;

class RemiseEssai {
public:
    static constexpr float DEGAGEMENT = 15.0f;  // m cleared of traffic around a reset vehicle

    // Back to its spawn place; traffic cars within DEGAGEMENT removed when `traffic` is given.
    static void vehicule(engine::Node& vehicle, RoadTraffic* traffic);
};

}  // namespace game
