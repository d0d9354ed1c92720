#pragma once
// PhoneApp: the phone's ride app as far as the HUD uses it (first node of the group
// "phone_app"): the distance text of its rows and a short notice. The phone itself is not built
// yet: the notice is kept for its two seconds and logged, not drawn.

#include <string>
#include <string_view>

#include "engine/core/node.h"

namespace game {

class PhoneApp : public engine::Node {
public:
    static constexpr const char* GROUP = "phone_app";
    static constexpr const char* NODE_NAME = "PhoneApp";
    static constexpr double NOTICE_TIME = 2.0;  // s

    PhoneApp();

    // Below 995 m "%d m" rounded to 10 m (a negative distance as 0), else "%.1f km" with a comma.
    [[nodiscard]] static std::string format_distance(double m);

    void show_notice(std::string_view text);
    // The notice shown, "" once its time is over.
    [[nodiscard]] const std::string& notice() const { return notice_; }

protected:
    void _enter_tree() override;
    void _process(double delta) override;

private:
    std::string notice_;
    double notice_left_ = 0.0;
};

}  // namespace game
