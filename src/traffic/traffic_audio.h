#pragma once
// TrafficAudio: the sound node "Sons" of the traffic. For now it holds the horn, heard up to
// 120 m, which a traffic car held up by the player sounds; one horn at a time.

#include <memory>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/node.h"

namespace engine::audio {
class AudioPlayer3D;
}

namespace game {

class TrafficAudio : public engine::Node {
public:
    static constexpr const char* NODE_NAME = "Sons";
    static constexpr float HORN_RANGE = 120.0F;  // m
    static constexpr float HORN_LIFT = 0.8F;     // m above the car's road point

    TrafficAudio();
    ~TrafficAudio() override;

    // Engine voices per graphics preset.
    [[nodiscard]] static int voices_for(std::string_view preset);

    void setup(int voices, float range_m);
    // Plays the horn 0.8 m above `pos`; false, and nothing more, while it is already sounding.
    bool honk(glm::vec3 pos, float pitch = 1.0F);
    void stop_all();

    [[nodiscard]] int voices() const { return voices_; }
    [[nodiscard]] float range() const { return range_; }

private:
    std::unique_ptr<engine::audio::AudioPlayer3D> horn_;
    int voices_ = 0;
    float range_ = 0.0F;
};

}  // namespace game
