#pragma once
// LandmarksProgress: what the start road reads of the landmarks node ("Landmarks" under "Nantes").

namespace game {

class LandmarksProgress {
public:
    static constexpr const char* NODE_NAME = "Landmarks";

    virtual ~LandmarksProgress() = default;

    // Every landmark of the table is placed.
    [[nodiscard]] virtual bool all_placed() const = 0;
    // Landmarks handled so far.
    [[nodiscard]] virtual int handled() const = 0;
    // Size of the landmark table.
    [[nodiscard]] virtual int landmark_count() const = 0;
};

}  // namespace game
