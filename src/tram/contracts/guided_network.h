#pragma once
// GuidedNetwork: what other areas ask of a guided network node under "Nantes": the trams
// ("TramNetwork"), and the bus and train networks that run on the same guided lines.

namespace game {

class GuidedNetwork {
public:
    static constexpr const char* TRAM_NODE = "TramNetwork";
    static constexpr const char* BUS_NODE = "BusNetwork";
    static constexpr const char* TRAIN_NODE = "TrainNetwork";

    virtual ~GuidedNetwork() = default;

    // True once the lines are computed, the tracks built and the vehicles placed.
    [[nodiscard]] virtual bool ready_all() const = 0;
    // Parks every vehicle of the network that is not parked yet.
    virtual void park_all() {}
};

}  // namespace game
