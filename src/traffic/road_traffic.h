#pragma once
// RoadTraffic: what other areas ask of the road traffic node ("Traffic" under "Nantes").

namespace game {

class RoadTraffic {
public:
    static constexpr const char* NODE_NAME = "Traffic";

    virtual ~RoadTraffic() = default;

    // True once the road graph is built and the cars run; true at once while switched off.
    [[nodiscard]] virtual bool ready_all() const = 0;
    // Switches the traffic on or off.
    virtual void set_enabled(bool on) = 0;
};

}  // namespace game
