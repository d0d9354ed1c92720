#pragma once
// PauseMenu: the node "PauseMenu" of the main scene, the game's one full-screen menu (layer 20,
// above the HUD, below the profile chooser). Open, it pauses the game; at start-up it is the
// screen that offers to continue the saved game (welcome mode). Six pages: the game page
// (continue, resume, save, load, new game, change player, quit), the places (teleports and the
// landing hold behind a black cover), options, test, commands and credits. Built on the first
// opening, never before.
//
// It sees each input event before the controls (the first stage of UiInput): "pause" and
// "open_places" open it, cancel and "pause" close it (or take the focus back to the navigation
// from inside a page, with a pad), nothing while the loading screen or the chooser is up.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/core/task.h"
#include "engine/io/json_file.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_layer.h"
#include "src/ui/contracts/pause_menu_calls.h"
#include "src/ui/contracts/teleport_menu.h"
#include "src/ui/mobile_layer.h"
#include "src/ui/pause_commands_page.h"
#include "src/ui/pause_game_page.h"
#include "src/ui/pause_keyboard_rows.h"
#include "src/ui/pause_places_page.h"
#include "src/ui/pause_pointer_rows.h"
#include "src/ui/pause_test_page.h"

namespace game {

class PlayerCharacter;
class TeleportFade;
class WorldClock;

class PauseMenu : public engine::ui::UiLayer, public TeleportMenu, public AutosaveTarget {
public:
    static constexpr int DRAW_ORDER = 20;
    struct PageInfo {
        std::string_view id;
        std::string_view label;  // navigation label and page title
    };
    static constexpr PageInfo PAGES[] = {{"jeu", "Jeu"},   {"lieux", "Lieux"},     {"options", "Options"},
                                         {"test", "Test"}, {"aide", "Commandes"}, {"credits", "Crédits"}};
    static constexpr std::string_view WELCOME_TITLE = "Bienvenue";
    static constexpr std::string_view UNASSIGNED = "non attribuée";
    static constexpr double PLACE_RADIUS = 600.0;  // m

    PauseMenu();
    ~PauseMenu() override;

    void set_main(engine::Node* main) { main_ref_ = engine::ObjectRef<engine::Node>(main); }
    [[nodiscard]] engine::Node* main() const { return main_ref_.get(); }

    // --- the shell
    // Builds the menu on first use, opens it when closed (pausing the game, freeing the
    // mouse), refreshes every page, shows `page` and focuses its first control.
    void open(const std::string& page = "jeu");
    // Closes it (welcome mode ends and the session starts); nothing when closed.
    void close();
    void show_page(std::string_view page);
    // The start-up road, once the world is playable: continue the saved game or play at once.
    void offer_continue();
    [[nodiscard]] bool is_open() const { return is_open_; }
    [[nodiscard]] const std::string& current_page() const { return current_page_; }
    [[nodiscard]] const std::string& page() const { return current_page_; }
    [[nodiscard]] bool welcome() const { return welcome_; }
    [[nodiscard]] bool session_started() const { return session_started_; }
    [[nodiscard]] bool is_built() const { return root_ != nullptr; }
    // The event the menu sees before the controls; true when it took it.
    bool menu_input(const engine::input::InputEvent& event);

    // --- the game (pause_menu_save.cpp)
    bool save_now();
    bool autosave(std::string_view reason = "") override;
    bool load_save();
    void new_game();
    void change_player();
    void quit_game();

    // --- teleports (pause_menu_teleport.cpp)
    void teleport_to(const engine::io::Json& loc) override;
    void teleport_home();
    void teleport_to_public(std::string_view type);
    [[nodiscard]] bool landing() const override { return landing_; }
    // Whether the last hold that ended found its ground (false when it ran out of time).
    [[nodiscard]] bool last_landing_ok() const { return last_landing_ok_; }
    engine::Task<void> _hold_until_ground(engine::Node3D* body, glm::dvec2 xz, double lift);
    static constexpr double DEFAULT_HEIGHT = 2.0;  // m above the surface without a "height"
    static constexpr double CAR_LIFT = 0.6;         // m
    static constexpr int64_t LANDING_TIMEOUT_MS = 30000;
    static constexpr int READY_TICKS = 3;

    // --- the options (pause_menu_options.cpp)
    // Each stores the setting (the settings service saves and emits settings_changed), applies
    // it where it shows at once, then refreshes the options.
    void apply_quality(const std::string& preset);
    void apply_antialiasing(const std::string& mode);
    void apply_upscaler(const std::string& mode);
    void apply_performance(bool on);
    void apply_dynamic_resolution(bool on);
    void apply_resolution_floor(double scale);
    // Test mode on or off, then every page again (the "Test" button follows).
    void set_test_mode(bool on);
    // The key capture: the action's button asks for a key until the next key press.
    void _start_remap(const std::string& action);
    void _cancel_remap();
    [[nodiscard]] const std::string& _remap_action() const { return remap_action_; }
    // Shows the stored values on every row; nothing before the build.
    void _refresh_options();
    // A control of the options page's own rows by name ("quality", "quality_note", "aa", ...).
    [[nodiscard]] engine::ui::Control* option(std::string_view name) const;
    [[nodiscard]] PauseKeyboardRows& keyboard_rows() { return keyboard_rows_; }
    [[nodiscard]] PausePointerRows& pointer_rows() { return pointer_rows_; }
    [[nodiscard]] TouchOptionRows& touch_rows() { return *touch_rows_; }
    // Whether the keyboard rows are left out; read at the build (tests set it before).
    void set_handheld(bool handheld) { handheld_ = handheld; }

    // --- the test page (pause_test_page.cpp): each acts on the day and night cycle, when there
    // is one, then refreshes the page.
    void apply_weather(const std::string& kind);
    void apply_weather_auto(bool on);
    void apply_date(GameDate date);
    void apply_season(int month, int day);
    void apply_today();
    void apply_day_of_year(int day);
    void apply_hour(double hour);
    void apply_time_speed(double speed);
    void set_position_info(bool on);
    // Closes the menu, then the respawn's trial death.
    void test_death();
    [[nodiscard]] static GameDate date_from_day_of_year(int year, int day) {
        return PauseTestPage::date_from_day_of_year(year, day);
    }
    [[nodiscard]] static std::string date_text(GameDate date) { return PauseTestPage::date_text(date); }
    [[nodiscard]] PauseTestPage& test_page() { return test_page_; }
    // The first node of group "day_night", or none.
    [[nodiscard]] WorldClock* world_clock() const;

    // --- the commands page: its sections as data, the key-help table's then "Manette".
    [[nodiscard]] std::vector<PauseCommandsPage::Section> _help_entries() { return commands_page_.current_entries(); }
    void _refresh_help() { commands_page_.refresh(); }
    [[nodiscard]] PauseCommandsPage& commands_page() { return commands_page_; }

    // --- class-level helpers
    // The printable name of the action's key, in French ("Espace", "Maj" ...), "non attribuée".
    [[nodiscard]] static std::string key_name(std::string_view action);
    // "%d h %02d" of the hour of the day, rounded to the minute.
    [[nodiscard]] static std::string hour_text(double hour);
    // The name of the destination within 600 m of the world position, nearest first, else "".
    [[nodiscard]] static std::string nearest_place(glm::dvec3 pos);
    static void ensure_input_actions();

    // --- for the page builders
    // Each maker gives the control to the caller, who appends it.
    std::unique_ptr<engine::ui::Label> _label(std::string text, std::string style = "");
    std::unique_ptr<engine::ui::Button> _button(std::string text, std::function<void()> action, float min_width = 0);
    void _section(engine::Node* parent, std::string title);
    engine::ui::BoxContainer* _row(engine::Node* parent, std::string title, std::unique_ptr<engine::ui::Control> control);
    // `values`: [[label, value], ...].
    std::unique_ptr<engine::ui::BoxContainer> _segmented(const engine::io::Json& values,
                                                         std::function<void(const engine::io::Json&)> on_choice);
    static void _select_segment(engine::ui::BoxContainer* box, const engine::io::Json& value);
    std::unique_ptr<engine::ui::Button> _toggle(std::function<void(bool)> on_toggled);
    static void _set_toggle(engine::ui::Button* button, bool on);
    std::unique_ptr<engine::ui::Slider> _slider(double min, double max, double step, std::function<void(double)> on_changed);
    engine::ui::Label* _slider_row(engine::Node* parent, std::string title, std::unique_ptr<engine::ui::Slider> slider);
    void _set_status(std::string text);
    [[nodiscard]] const std::string& status() const { return status_text_; }
    [[nodiscard]] engine::ui::Label* _page_title() const { return title_; }
    [[nodiscard]] engine::Node* _profile_screen() const;
    // The body of a page ("Page_<id>/Body"), null before the build.
    [[nodiscard]] engine::ui::BoxContainer* page_body(std::string_view id) const;
    [[nodiscard]] engine::ui::Button* nav_button(std::string_view id) const;
    [[nodiscard]] PauseGamePage& game_page() { return game_page_; }
    [[nodiscard]] PausePlacesPage& places_page() { return places_page_; }
    [[nodiscard]] TeleportFade& fade() const { return *fade_; }

    // The milliseconds of real time the confirmations count in (the monotonic clock; tests set
    // their own).
    void set_clock(std::function<int64_t()> now_ms) { now_ms_ = std::move(now_ms); }
    [[nodiscard]] int64_t now_ms() const { return now_ms_(); }
    // The current profile's save file (the shared one without a profile).
    [[nodiscard]] std::filesystem::path current_save_path() const;
    // The welcome data: the save read at start-up, {} outside welcome mode.
    [[nodiscard]] const engine::io::Json& welcome_data() const { return welcome_data_; }

    engine::Signal<> closed;

    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override;

private:
    void build();
    void build_options(engine::ui::BoxContainer& body);
    void refresh_pages();
    void focus_first_control();
    [[nodiscard]] bool saves_enabled() const;
    [[nodiscard]] PlayerCharacter* player() const;
    [[nodiscard]] engine::io::Json snapshot() const;
    void restore(const engine::io::Json& data);
    void continue_with(const engine::io::Json& save);
    [[nodiscard]] bool test_mode() const;

    engine::ObjectRef<engine::Node> main_ref_;
    bool is_open_ = false;
    std::string current_page_;
    bool welcome_ = false;
    bool session_started_ = false;
    bool landing_ = false;
    bool last_landing_ok_ = true;
    int hold_serial_ = 0;
    bool quit_saved_ = false;
    bool change_connected_ = false;  // the chooser's `chosen` leads to the change of player
    engine::io::Json welcome_data_ = engine::io::Json::object();
    std::string remap_action_;
    int input_handler_ = 0;
    std::function<int64_t()> now_ms_;

    TeleportFade* fade_ = nullptr;
    engine::ui::Control* root_ = nullptr;
    engine::ui::PanelContainer* content_ = nullptr;
    engine::ui::Label* title_ = nullptr;
    engine::ui::Label* status_ = nullptr;
    std::string status_text_;
    std::map<std::string, engine::ui::ScrollContainer*, std::less<>> pages_;
    std::map<std::string, engine::ui::Button*, std::less<>> nav_;
    std::shared_ptr<engine::ui::ButtonGroup> nav_group_;
    PauseGamePage game_page_;
    PausePlacesPage places_page_;
    PauseKeyboardRows keyboard_rows_;
    PausePointerRows pointer_rows_;
    std::unique_ptr<TouchOptionRows> touch_rows_ = MobileLayer::option_rows();
    PauseTestPage test_page_;
    PauseCommandsPage commands_page_;
    bool handheld_;
    std::map<std::string, engine::ui::Control*, std::less<>> options_;
};

}  // namespace game
