#pragma once
// The settings service: a global service node, named "SettingsManager", that lives for the
// whole run. It owns the settings file "settings.cfg" of the user data folder, keeps every
// player option as a field that the game reads directly, applies the sound volumes, and
// writes the whole file again after every change, then emits settings_changed. It is also
// where the game reaches the keyboard bindings.
//
// Other areas keep sections of their own in the same file (the touch layer's "tactile", the
// air traffic's "world"/"aircraft"): they change `config`, then call save_settings(). Keys the
// service does not know survive every save.
//
// Main thread only. Worker tasks that need the quality preset take a copy of
// graphics_quality when they are started.

#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/input/input_event.h"
#include "engine/input/keys.h"
#include "engine/io/config_file.h"
#include "src/services/stored_values.h"

namespace engine::render {
class RenderServer;
}

namespace game {

class SettingsManager : public engine::Node {
public:
    static constexpr std::string_view NODE_NAME = "SettingsManager";
    // The settings file, in the user data folder.
    static constexpr std::string_view SETTINGS_PATH = "settings.cfg";
    static constexpr ValueRange MOUSE_SCALE_RANGE{0.25, 3.0};
    static constexpr ValueRange MINIMAP_SCALE_RANGE{0.6, 1.6};
    static constexpr ValueRange VOLUME_RANGE{0.0, 1.0};
    // The render-scale floors dynamic resolution may go down to.
    static constexpr std::array<double, 3> RESOLUTION_FLOORS = {0.7, 0.77, 0.85};
    static constexpr double RESOLUTION_FLOOR_DEFAULT = 0.77;
    // The start-up milestone recorded once the global services have started.
    static constexpr std::string_view SERVICES_READY_MILESTONE = "services globaux prêts";

    // `window`: the render server whose window shows the game's title, used once at start and
    // not kept; nullptr when the program has none yet.
    explicit SettingsManager(engine::render::RenderServer* window = nullptr);
    ~SettingsManager() override;

    // The service while it exists (the last one made), else nullptr.
    [[nodiscard]] static SettingsManager* instance();

    // --- the options (defaults before any load)
    std::string current_preset{"qwerty"};   // keyboard preset: "qwerty", "azerty" or "custom"
    std::string graphics_quality{"moyen"};  // quality preset in use for this run
    std::string saved_quality{"moyen"};     // quality preset stored in the file; the only one saved
    std::string quality_forced;             // preset forced by the command line for this run, "" when none
    bool performance_mode = false;          // the performance rendering mode
    bool dynamic_resolution = true;         // render scale follows frame time ("auto"), else fixed
    double resolution_floor = RESOLUTION_FLOOR_DEFAULT;  // lowest render scale (fraction), one of RESOLUTION_FLOORS
    std::string antialiasing;               // "" (the preset's own), "fxaa", "smaa", "msaa2x" or "msaa4x"
    std::string upscaler;                   // "" (automatic), "fsr1" or "bilineaire"
    double mouse_scale = 1.0;               // mouse look sensitivity (multiplier)
    bool invert_y = false;                  // mouse up looks down
    double master_volume = 1.0;             // linear volume of the "Master" bus, 0..1
    std::map<std::string, double, std::less<>> bus_volumes;  // linear volume, 0..1, of other buses set or stored
    bool test_mode = false;                 // the game's test mode
    bool position_info = false;             // the debug position panel
    bool minimap_enabled = true;            // the minimap is shown
    double minimap_scale = 1.0;             // minimap size (multiplier)
    engine::io::ConfigFile config;          // the file's whole contents in memory

    // Emitted at the end of every save.
    engine::Signal<> settings_changed;

    // --- the file
    // Reads the file (a name inside the user data folder) into `config` and the fields.
    void load_settings(std::string_view path = SETTINGS_PATH);
    // Writes the fields into `config`, writes it whole, then emits settings_changed (even when
    // the write failed: the failure is logged and the old file stays).
    void save_settings(std::string_view path = SETTINGS_PATH);

    // --- setters: each changes its fields, then saves
    // A name that is no preset changes nothing and saves nothing.
    void set_graphics_quality(std::string_view preset);
    void set_performance_mode(bool on);
    void set_dynamic_resolution(bool on);
    void set_resolution_floor(double scale);
    void set_antialiasing(std::string_view mode);
    void set_upscaler(std::string_view mode);
    void set_minimap(bool enabled, double scale);
    void set_mouse(double scale, bool invert);
    // Applied to the master bus at once.
    void set_master_volume(double volume);
    void set_test_mode(bool on);
    void set_position_info(bool on);
    // "Master" as set_master_volume; any other bus is stored and applied at once. Saves only
    // with `save`.
    void set_bus_volume(std::string_view bus, double linear, bool save = true);
    // master_volume for "Master", else the stored volume, 1.0 when none.
    [[nodiscard]] double get_bus_volume(std::string_view bus) const;

    // "graphics"/"resolution_3d" when it is "auto" or "fixe", else "auto".
    [[nodiscard]] static std::string resolution_mode_of(const engine::io::ConfigFile& config);
    // The nearest of RESOLUTION_FLOORS (the default wins ties).
    [[nodiscard]] static double floor_of(double scale);

    // --- keyboard bindings
    // Applies a keyboard preset ("qwerty" for a name that is no preset), then saves.
    void apply_preset(std::string_view name);
    // Gives the action the key of a key press, makes the preset "custom", then saves to `path`.
    void remap_action(std::string_view action, const engine::input::InputEvent& event,
                      std::string_view path = SETTINGS_PATH);
    [[nodiscard]] const std::string& get_current_preset() const { return current_preset; }
    // The name the player reads for the action's key ("Z", "Space", "Clic gauche", "non attribuée").
    [[nodiscard]] std::string get_action_key_name(std::string_view action) const;
    [[nodiscard]] static engine::input::KeyCode key_code_of(const engine::input::InputEvent& event);
    // Adds the default bindings of missing actions, then the gamepad bindings.
    static void ensure_input_actions();

    // --- window
    // What the window's title must show: the game's display name, set at start; "" on a
    // headless display.
    [[nodiscard]] const std::string& window_title() const { return title_; }

protected:
    void _ready() override;

private:
    void start();
    void read_fields();
    void read_graphics();
    void read_bus_volumes();
    void use_defaults_without_file();
    void write_fields();
    void apply_master_volume() const;
    void apply_bus_volumes() const;

    engine::render::RenderServer* window_server_ = nullptr;  // until start only
    std::string title_;
};

}  // namespace game
