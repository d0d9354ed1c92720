#pragma once
// PhoneApp: the in-game phone (node "PhoneApp" of the HUD, group "phone_app"), drawn at the
// right edge of the screen between the wallet panel and the speedometer dial. It is the
// ride-hailing app "Roulivo", the owner of the band (a strip that keeps the ride state and
// short notices visible while the phone is closed) and the keeper of the phone's layout, look
// and formats, which the other phone apps use.
//
// The phone and the band replay a cached picture each frame; a picture is composed at most
// every 100 ms and counts as redrawn only when it differs from the cached one. A closed phone
// without a band draws nothing.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/core/signal.h"
#include "engine/input/input_event.h"
#include "engine/scene2d/canvas_item.h"
#include "src/ui/contracts/phone_app_contract.h"
#include "src/ui/phone_app_start.h"
#include "src/ui/phone_cab.h"
#include "src/ui/phone_driver.h"
#include "src/ui/phone_menu_theme.h"
#include "src/ui/phone_picture.h"

namespace engine {
class SceneTree;
}

namespace game {

class CabService;
class DriverMode;

class PhoneApp : public engine::CanvasItem, public PhoneAppContract {
public:
    static constexpr const char* APP_NAME = "Roulivo";
    static constexpr const char* GROUP = "phone_app";
    static constexpr const char* NODE_NAME = "PhoneApp";
    static constexpr const char* PHONE_ACTION = "phone";
    static constexpr int LAYER = 10;  // the HUD's
    static constexpr double NOTICE_S = 2.0;
    static constexpr double REF_H = 1080.0;
    static constexpr glm::dvec2 PHONE_SIZE{400.0, 660.0};
    static constexpr glm::dvec2 BAND_SIZE{360.0, 64.0};
    static constexpr double GAP = 14.0;
    static constexpr double SPEEDO_OVERHANG = 0.04;
    static constexpr double REFRESH_MS = 100.0;
    static constexpr engine::ui::Color BODY{0.043f, 0.047f, 0.055f, 0.96f};
    static constexpr engine::ui::Color RIM{0.62f, 0.65f, 0.7f, 0.55f};
    static constexpr double RIM_PX = 2.0;
    static constexpr engine::ui::Color ALERT{0.95f, 0.36f, 0.3f, 1.0f};
    static constexpr engine::ui::Color ONLINE_GREEN{0.45f, 0.85f, 0.5f, 1.0f};
    static constexpr const char* ELLIPSIS = "…";

    enum class Screen { OFFLINE, ONLINE, RIDE, RECEIPT, CAB };

    struct Rects {
        engine::ui::Rect phone;
        engine::ui::Rect band;
    };

    PhoneApp();
    ~PhoneApp() override;

    // --- static
    [[nodiscard]] static Rects layout(glm::dvec2 screen, double wallet_bottom);
    // The HUD margin plus the wallet panel's height.
    [[nodiscard]] static double wallet_bottom_estimate(glm::dvec2 screen);
    [[nodiscard]] static double ui_scale(glm::dvec2 screen);
    // The player drives a car, or can order from a cab service (PhoneSwitch::client_available).
    [[nodiscard]] static bool can_open(const engine::SceneTree& tree);
    // "up", "down", "accept", "back", "switch", or "" for any other event. Keys by where they sit
    // when the event says so, whatever the layout.
    [[nodiscard]] static std::string_view _command_of(const engine::input::InputEvent& event);
    // Below 995 m whole metres to the nearest 10 (a negative distance as 0) with " m"; from 995 m
    // kilometres with one decimal and a comma, with " km".
    [[nodiscard]] static std::string format_distance(double m);
    // Whole minutes rounded up, at least 1, with " min".
    [[nodiscard]] static std::string format_duration(double s);
    // The text cut from its end, one character at a time, until the kept part (without its
    // surrounding blanks) and "…" fit `width` px at `px`; at least one character is kept. A width
    // of 0 or less sets no limit.
    [[nodiscard]] static std::string fit_text(const engine::ui::Font& font, std::string_view text, int px,
                                              float width);

    // --- state
    PhoneAppStart start_ui{*this};
    PhoneCab cab_ui{*this};
    PhoneDriver driver_ui{*this};
    std::array<int, 2> draw_calls{0, 0};  // phone, band: the last pictures' estimates
    engine::Signal<> opened;
    engine::Signal<> closed;

    void open() override;
    void close() override;
    // The phone key: what it opens or closes is PhoneSwitch's.
    void toggle();
    // Active while a ride or a cab order runs; the badge "Course" then.
    [[nodiscard]] bool home_active() const override;
    [[nodiscard]] std::optional<std::string> home_badge() const override;
    void show_notice(std::string_view text);
    // The notice while it lasts, else "".
    [[nodiscard]] std::string_view notice_text() const;
    [[nodiscard]] const std::string& notice() const { return notice_live() ? notice_ : empty_; }
    // Pulses the band twice over `seconds`.
    void flash_band(double seconds);
    [[nodiscard]] Screen screen() const;
    [[nodiscard]] Rects layout_rects() const;
    // Whether the band shows now, and its two lines (the second may be "").
    [[nodiscard]] bool band_wanted() const;
    [[nodiscard]] std::array<std::string, 2> band_lines() const;
    // The first node of group "cab", and the bound ride service or else the first node of
    // "rides", looked up each time (none outside the tree).
    [[nodiscard]] CabService* cab_service() const;
    [[nodiscard]] DriverMode* driver() const;
    // Re-place and redraw now.
    void _refresh();
    // One input event; true when consumed.
    bool handle_input(const engine::input::InputEvent& event);

    // --- drawing kit, while a picture is composed
    void _text(glm::vec2 pos, std::string_view text, double size, engine::ui::Color color, double width = -1.0,
               engine::ui::TextAlign align = engine::ui::TextAlign::left);
    void _rect(const engine::ui::Rect& rect, engine::ui::Color color);
    [[nodiscard]] static std::string _hint(std::string_view action);
    // The picture being composed, for the triangles; none outside a composition.
    [[nodiscard]] PhonePicture* _target() { return target_; }
    MenuTheme::PhoneLook _look;

    // Composes the phone surface or the band for a layer of that size.
    [[nodiscard]] const PhonePicture& _compose_phone(glm::vec2 size);
    [[nodiscard]] const PhonePicture& _compose_band(glm::vec2 size);

    // The cached pictures and how often each changed.
    [[nodiscard]] const PhonePicture& phone_picture() const { return phone_pic_; }
    [[nodiscard]] const PhonePicture& band_picture() const { return band_pic_; }
    [[nodiscard]] int phone_redraws() const { return phone_redraws_; }
    [[nodiscard]] int band_redraws() const { return band_redraws_; }
    [[nodiscard]] bool phone_surface_visible() const { return phone_built_ && is_open; }
    // The screen size the phone is placed for (the last drawn frame's).
    void set_screen_size(glm::vec2 screen) { screen_ = screen; }
    // The clock the notices and compositions run on, ms of unpaused frames.
    [[nodiscard]] double now_ms() const { return now_ms_; }

    void _draw(engine::ui::Canvas& canvas, glm::vec2 screen_size) override;

protected:
    void _enter_tree() override;
    void _ready() override;
    void _exit_tree() override;
    void _process(double delta) override;

private:
    [[nodiscard]] bool notice_live() const { return !notice_.empty() && now_ms_ < notice_until_ms_; }
    [[nodiscard]] bool paused() const;
    [[nodiscard]] bool death_screen_shown() const;
    void load_theme();
    // Composes into the scratch and keeps it when it differs; true when it did.
    bool update_phone(glm::vec2 size);
    bool update_band(glm::vec2 size);
    void compose_phone_into(PhonePicture& out, glm::vec2 size);
    void compose_band_into(PhonePicture& out, glm::vec2 size);
    [[nodiscard]] static glm::vec2 rounded_size(const engine::ui::Rect& r);

    std::string notice_;
    const std::string empty_;
    double notice_until_ms_ = 0.0;
    double now_ms_ = 0.0;
    double next_compose_ms_ = 0.0;
    double flash_start_ms_ = 0.0;
    double flash_ms_ = 0.0;
    glm::vec2 screen_{1920.0f, 1080.0f};
    bool theme_loaded_ = false;
    bool phone_built_ = false;
    bool band_built_ = false;
    bool band_shown_ = false;
    PhonePicture* target_ = nullptr;  // the picture being composed
    PhonePicture phone_pic_;
    PhonePicture band_pic_;
    PhonePicture scratch_;
    int phone_redraws_ = 0;
    int band_redraws_ = 0;
    int input_handler_ = 0;
};

}  // namespace game
