#pragma once
// PhoneAppStart: the phone's offline start screen (owned by `PhoneApp`): the driver's
// statistics and up to three rows, going online as a driver, ordering a cab, the past cab
// trips. Only the first row exists without a cab service.

#include <array>
#include <string>
#include <string_view>

#include "engine/ui/canvas_types.h"

namespace game {

class PhoneApp;
struct DriverStats;

class PhoneAppStart {
public:
    static constexpr std::array<std::string_view, 3> ROWS = {"Passer en ligne", "Commander une course", "Mes trajets"};
    static constexpr int ONLINE_ROW = 0;
    static constexpr int ORDER_ROW = 1;
    static constexpr int HISTORY_ROW = 2;

    explicit PhoneAppStart(PhoneApp& app) : app_(app) {}

    int sel = 0;

    // 3 with a cab service, else 1.
    [[nodiscard]] int rows() const;
    // The chosen row, 0 whatever `sel` holds when there is one row.
    [[nodiscard]] int chosen() const { return rows() == 1 ? ONLINE_ROW : sel; }
    // "Commander une course" on foot with a cab service, else "Passer en ligne".
    void reset();
    // Wraps both ways; false with a single row.
    bool move(int step);
    void accept();
    // Back to the home screen when there is one.
    bool back();
    // Draws into the app's picture; gives the two hint lines.
    std::array<std::string, 2> draw(const engine::ui::Rect& body, float k);

    // "Courses : %d", "Gains : %s", "Note moyenne : %s".
    [[nodiscard]] static std::array<std::string, 3> stat_lines(const DriverStats& stats);
    // "%.1f / 5" with a comma, "—" without a ride.
    [[nodiscard]] static std::string average_text(int count, double rating_sum);

private:
    PhoneApp& app_;
};

}  // namespace game
