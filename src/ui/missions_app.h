#pragma once
// MissionsApp: the phone's "Missions" app, the node "MissionsApp" of the HUD layer beside
// "PhoneApp" and "PhoneHome". Two tabs: "À faire" (the mission being played with a way to
// abandon it, then the featured offers and the other missions that may be started now) and
// "Terminées" (the missions won, with their date, gain and stars, to replay for fun). It shows
// phone list rows on the phone rectangle, in its panel "Phone", a window of MAX_ROWS rows.
//
// It reads and drives the mission service, the first node of group "missions". While the game
// is paused the whole layer hides and ignores keys; while open it refreshes every REFRESH_MS.
// Times are real-time milliseconds (an injectable clock).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/signal.h"
#include "engine/input/input_event.h"
#include "engine/ui/ui_layer.h"
#include "src/ui/contracts/phone_app_contract.h"
#include "src/ui/phone_list_rows.h"

namespace game::missions {
class MissionEngine;
}

namespace game {

class MissionsApp : public engine::ui::UiLayer, public PhoneAppContract {
public:
    static constexpr const char* NODE_NAME = "MissionsApp";
    static constexpr const char* APP_NAME = "Missions";
    static constexpr const char* PANEL_NAME = "Phone";
    static constexpr const char* TAB_TODO = "À faire";
    static constexpr const char* TAB_DONE = "Terminées";
    static constexpr double ABANDON_CONFIRM_S = 3.0;
    static constexpr int64_t REFRESH_MS = 500;
    static constexpr size_t MAX_ROWS = 14;
    static constexpr size_t HEADER_ROWS = 2;
    static constexpr int LAYER = 10;  // the HUD's
    static constexpr const char* HOME_GROUP = "phone_home";
    static constexpr const char* RIDES_GROUP = "phone_app";

    struct Item {
        std::string kind;  // "abandon", "mission" or "replay"
        std::string id;
    };
    using Clock = std::function<int64_t()>;  // ms of real time

    MissionsApp();
    ~MissionsApp() override;

    void set_clock(Clock clock) { clock_ = std::move(clock); }

    // --- the phone app contract
    void open() override;
    void close() override;
    void toggle();
    // "" without a service; "En cours" while a mission runs; else the number of proposals, ""
    // for none.
    [[nodiscard]] std::optional<std::string> home_badge() const override;
    [[nodiscard]] bool home_active() const override;

    // --- commands (also the key routing's and the scenarios')
    void next_tab();
    void activate();
    void back();
    // One input event; true when consumed.
    bool handle_input(const engine::input::InputEvent& event);

    // The rows of the open tab; rebuilds `items`.
    [[nodiscard]] PhoneListRows content();
    // The window drawn: every row up to `max_rows`, else the two header rows, "▲" or a blank,
    // the rows about the chosen one and "▼" or a blank; a notice last in the rows takes the
    // window's last line.
    [[nodiscard]] static PhoneListRows visible_rows(const PhoneListRows& rows, size_t max_rows = MAX_ROWS);

    // --- formats
    // " · 12,00 €" above 0 cents, else "".
    [[nodiscard]] static std::string reward_text(int64_t cents);
    // "2026-03-05 09:07" → "5 mars 2026, 9 h 07"; a stamp without three date parts unchanged.
    [[nodiscard]] static std::string date_text(std::string_view stamp);
    // "%d min" below an hour, "%d h" below 48, else "%d j", each rounded up.
    [[nodiscard]] static std::string hours_text(double hours);
    // The notice for a refusal reason of the service's availability.
    [[nodiscard]] static std::string refusal_text(std::string_view reason);

    // Places the panel and shows the rows now (when built).
    void _refresh();
    [[nodiscard]] PhoneListPanel* panel() const { return panel_; }
    [[nodiscard]] missions::MissionEngine* service() const;
    [[nodiscard]] bool abandon_armed() const;
    // The phone rectangle the panel is placed on for a screen size, in whole pixels.
    [[nodiscard]] static engine::ui::Rect phone_rect(glm::vec2 screen);

    std::string tab = TAB_TODO;
    std::vector<Item> items;
    size_t selected = 0;
    std::string notice;
    engine::Signal<> opened;
    engine::Signal<> closed;

    void _draw(engine::ui::Canvas& canvas, glm::vec2 screen_size) override;
    void _enter_tree() override;
    void _exit_tree() override;

protected:
    void _process(double delta) override;

private:
    [[nodiscard]] int64_t now_ms() const;
    [[nodiscard]] bool paused() const;
    void todo_rows(PhoneListRows& rows, missions::MissionEngine& svc);
    void done_rows(PhoneListRows& rows, missions::MissionEngine& svc);
    [[nodiscard]] PhoneAppContract* home() const;
    [[nodiscard]] PhoneAppContract* rides() const;

    Clock clock_;
    PhoneListPanel* panel_ = nullptr;
    int64_t armed_until_ms_ = 0;
    int64_t next_refresh_ms_ = 0;
    glm::vec2 screen_{1920.0f, 1080.0f};
    int input_handler_ = 0;
};

}  // namespace game
