#pragma once
// BridgesProgress: what the start road reads of the bridge builder ("Bridges" under "Nantes").

namespace game {

class BridgesProgress {
public:
    static constexpr const char* NODE_NAME = "Bridges";

    virtual ~BridgesProgress() = default;

    // Every bridge deck and underpass body of the built area is made.
    [[nodiscard]] virtual bool all_built() const = 0;
    [[nodiscard]] virtual int built() const = 0;
    // Negative until counted.
    [[nodiscard]] virtual int total() const = 0;
};

}  // namespace game
