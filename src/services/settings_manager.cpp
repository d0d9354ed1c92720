/*
 * Keeps the player's options in step between the public fields, the config in memory and the
 * settings file. At start the input actions are declared, the file is read into the fields, and
 * the command-line choices are laid over them before the master volume is applied. A setter
 * changes its field and then goes through save_settings, which copies the fields into the config,
 * writes it and emits the signal. The pad, driving and keyboard sections are read and written by
 * their own classes, called from read_fields and write_fields.
 */
#include "src/services/settings_manager.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/audio/audio_server.h"
#include "engine/core/scene_tree.h"
#include "engine/core/object.h"
#include "engine/os/folders.h"
#include "engine/os/machine.h"
#include "engine/os/user_args.h"
#include "src/services/audio_buses.h"
#include "src/services/drive_settings.h"
#include "src/services/graphics_quality.h"
#include "src/services/instance_params.h"
#include "src/services/key_bindings.h"
#include "src/services/pad_settings.h"
#include "src/socle/game_info.h"
#include "src/socle/startup_profile.h"

namespace fs = std::filesystem;

namespace game {
namespace {

constexpr std::string_view LOG_CLASS = "SettingsManager";
// At or below this master volume the master bus is muted.
constexpr double MASTER_MUTE_AT = 0.001;

// A function-local static is built on first use, so it does not depend on the order in which other
// static objects are set up.
engine::ObjectRef<SettingsManager>& current() {
    static engine::ObjectRef<SettingsManager> ref;
    return ref;
}

// Empty when there is no path to give: a load then takes the defaults, and a save skips the write.
std::optional<fs::path> settings_file(std::string_view path) {
    return engine::os::Folders::user_path(path);
}

}  // namespace

SettingsManager::SettingsManager(engine::render::RenderServer* window)
    : Node(std::string(NODE_NAME)), window_server_(window) {
    register_as(NODE_NAME);
    // A later instance replaces an earlier one here, so instance() gives the newest.
    current() = engine::ObjectRef<SettingsManager>(this);
}

SettingsManager::~SettingsManager() {
    // Cleared only while it still names this object: if A is made, then B, destroying A leaves B
    // reachable.
    if (current().object_id() == instance_id()) current().reset();
}

SettingsManager* SettingsManager::instance() { return current().get(); }

void SettingsManager::_ready() { start(); }

// The order matters. The actions get their default keys before load_settings, so that the saved
// keys and the preset land on top of them. The command line is read after the load, which would
// otherwise overwrite what it sets.
void SettingsManager::start() {
    StartupProfile::mark(SERVICES_READY_MILESTONE);
    if (!engine::os::Machine::is_headless()) title_ = GameInfo::display_name();
    if (window_server_ != nullptr) GameInfo::apply_window_title(*window_server_);
    window_server_ = nullptr;
    ensure_input_actions();
    load_settings();

    const engine::os::UserArgs& args = engine::os::UserArgs::current();
    // A forced preset is for this run only: saved_quality keeps the file's choice.
    if (std::string forced = GraphicsQuality::from_args(args); !forced.empty()) {
        // Copied before the next line moves from `forced`; swapping the two lines could leave this
        // field empty.
        quality_forced = forced;
        graphics_quality = std::move(forced);
    }
    // These flags can only switch a mode on; without them the loaded value stands.
    if (args.has_flag("--performance")) performance_mode = true;
    if (args.has_flag("--mode-test")) test_mode = true;
    // On the compatibility renderer every drawable object gets its own material copies as it
    // enters the scene, before any per-object value is set (nothing on the full renderer).
    if (engine::SceneTree* t = tree()) InstanceParams::watch(*t);
    // Loading sets only the master_volume field, whereas the stored volumes of other buses are
    // already applied by read_bus_volumes.
    apply_master_volume();
}

// --- the file

void SettingsManager::load_settings(std::string_view path) {
    const std::optional<fs::path> file = settings_file(path);
    // No path and a failed load end the same way. The config is emptied, so nothing from an
    // earlier load can reach the next save. Fields that use_defaults_without_file does not set
    // keep the values they had.
    if (!file || !config.load(*file, LOG_CLASS)) {
        config.clear();
        use_defaults_without_file();
        return;
    }
    read_fields();
}

// The keyboard preset and the quality depend on the machine, so two players without a file may
// start with different options. Nothing is written here; that waits for the next save.
void SettingsManager::use_defaults_without_file() {
    current_preset = KeyBindings::apply_preset(KeyBindings::detected_layout());
    saved_quality = GraphicsQuality::detect_for_this_machine();
    graphics_quality = saved_quality;
    dynamic_resolution = true;
    resolution_floor = RESOLUTION_FLOOR_DEFAULT;
    antialiasing.clear();
    upscaler.clear();
}

// Each direct read carries a fallback, so a partial or hand-edited file still fills its field.
// Names are checked and numbers clamped here, because the rest of the game reads the fields
// directly.
void SettingsManager::read_fields() {
    current_preset = stored_text(config, KeyBindings::SECTION, "preset", KeyBindings::detected_layout());
    // Any other text behaves as keys the player chose.
    if (current_preset != KeyBindings::QWERTY && current_preset != KeyBindings::AZERTY)
        current_preset = KeyBindings::CUSTOM;
    saved_quality = stored_text(config, "graphics", "quality", GraphicsQuality::detect_for_this_machine());
    // An unknown name becomes DEFAULT; the detected preset serves only when the key is absent or
    // its value cannot be read as text.
    if (!GraphicsQuality::is_preset(saved_quality)) saved_quality = GraphicsQuality::DEFAULT;
    graphics_quality = saved_quality;
    // A stored 10 becomes 3.0 and a stored 0.1 becomes 0.25, while a text that holds no number
    // gives the fallback 1.0.
    mouse_scale = MOUSE_SCALE_RANGE.clamp(stored_real(config, "mouse", "scale", 1.0));
    invert_y = stored_bool(config, "mouse", "invert_y", false);

    PadSettings::load_from(config);
    DriveSettings::load_from(config);

    master_volume = VOLUME_RANGE.clamp(stored_real(config, "audio", "master", 1.0));
    test_mode = stored_bool(config, "game", "test_mode", false);
    position_info = stored_bool(config, "test", "position_info", false);
    minimap_enabled = stored_bool(config, "hud", "minimap", true);
    performance_mode = stored_bool(config, "graphics", "performance", false);
    read_graphics();
    minimap_scale = MINIMAP_SCALE_RANGE.clamp(stored_real(config, "hud", "minimap_scale", 1.0));
    read_bus_volumes();

    // Saved keys first, so that a preset's movement keys win over them.
    KeyBindings::apply_saved_keys(config);
    // A custom preset has no keys of its own to apply: the saved ones just read are the whole
    // choice.
    if (current_preset != KeyBindings::CUSTOM) (void)KeyBindings::apply_preset(current_preset);
}

void SettingsManager::read_graphics() {
    // Dynamic resolution is on unless the file says "fixe", as any other word reads as "auto".
    dynamic_resolution = resolution_mode_of(config) == "auto";
    resolution_floor = floor_of(stored_real(config, "graphics", "resolution_floor", RESOLUTION_FLOOR_DEFAULT));
    antialiasing = stored_text(config, "graphics", "antialiasing", "");
    if (!GraphicsQuality::is_aa_mode(antialiasing)) antialiasing.clear();
    upscaler = stored_text(config, "graphics", "upscaler", "");
    if (!GraphicsQuality::is_upscaler(upscaler)) upscaler.clear();
}

// A bus without a stored value stays out of the map, so get_bus_volume answers 1.0 for it and
// write_fields adds no key. The master bus is skipped because it has its own field and key.
void SettingsManager::read_bus_volumes() {
    bus_volumes.clear();
    for (std::string_view bus : AudioBuses::ADJUSTABLE) {
        if (bus == AudioBuses::MASTER || !config.has_key("audio", bus)) continue;
        bus_volumes.emplace(std::string(bus), VOLUME_RANGE.clamp(stored_real(config, "audio", bus, 1.0)));
    }
    apply_bus_volumes();
}

void SettingsManager::save_settings(std::string_view path) {
    // The fields go into the config before the signal, so listeners find both up to date. With no
    // path the write is skipped, but the signal is still emitted.
    write_fields();
    if (const std::optional<fs::path> file = settings_file(path)) {
        // A failed write keeps the old file and logs why; the fields keep their new values.
        (void)config.save(*file, LOG_CLASS);
    }
    settings_changed.emit();
}

// Sets keys in the existing config instead of building a new one, which is what lets other areas'
// sections survive. Section and key names must match those in read_fields, read_graphics and
// read_bus_volumes, or an option is lost at the next load.
void SettingsManager::write_fields() {
    config.set(KeyBindings::SECTION, "preset", current_preset);
    config.set("graphics", "quality", saved_quality);
    config.set("mouse", "scale", mouse_scale);
    config.set("mouse", "invert_y", invert_y);

    PadSettings::store_to(config);
    DriveSettings::store_to(config);

    config.set("audio", "master", master_volume);
    config.set("game", "test_mode", test_mode);
    config.set("test", "position_info", position_info);
    config.set("hud", "minimap", minimap_enabled);
    config.set("graphics", "performance", performance_mode);
    // These are the two words resolution_mode_of knows; another word for the fixed mode would read
    // back as "auto".
    config.set("graphics", "resolution_3d", dynamic_resolution ? "auto" : "fixe");
    config.set("graphics", "resolution_floor", resolution_floor);
    config.set("graphics", "antialiasing", antialiasing);
    config.set("graphics", "upscaler", upscaler);
    // Older files kept the resolution mode under this name.
    config.erase_key("graphics", "dynamic_resolution");
    config.set("hud", "minimap_scale", minimap_scale);
    for (const auto& [bus, volume] : bus_volumes) config.set("audio", bus, volume);

    KeyBindings::store_keys(config);
}

// --- setters

void SettingsManager::set_graphics_quality(std::string_view preset) {
    if (!GraphicsQuality::is_preset(preset)) return;
    // Both fields change, so the player's choice also replaces a preset forced for this run.
    // quality_forced keeps the forced name.
    graphics_quality = preset;
    saved_quality = preset;
    save_settings();
}

void SettingsManager::set_performance_mode(bool on) {
    performance_mode = on;
    save_settings();
}

void SettingsManager::set_dynamic_resolution(bool on) {
    dynamic_resolution = on;
    save_settings();
}

void SettingsManager::set_resolution_floor(double scale) {
    resolution_floor = floor_of(scale);
    save_settings();
}

void SettingsManager::set_antialiasing(std::string_view mode) {
    // Unlike set_graphics_quality, an unknown name is not ignored: it clears the choice, and the
    // change is saved.
    antialiasing = GraphicsQuality::is_aa_mode(mode) ? std::string(mode) : std::string();
    save_settings();
}

void SettingsManager::set_upscaler(std::string_view mode) {
    upscaler = GraphicsQuality::is_upscaler(mode) ? std::string(mode) : std::string();
    save_settings();
}

void SettingsManager::set_minimap(bool enabled, double scale) {
    minimap_enabled = enabled;
    minimap_scale = MINIMAP_SCALE_RANGE.clamp(scale);
    save_settings();
}

void SettingsManager::set_mouse(double scale, bool invert) {
    mouse_scale = MOUSE_SCALE_RANGE.clamp(scale);
    invert_y = invert;
    save_settings();
}

void SettingsManager::set_master_volume(double volume) { set_bus_volume(AudioBuses::MASTER, volume, true); }

void SettingsManager::set_test_mode(bool on) {
    test_mode = on;
    save_settings();
}

void SettingsManager::set_position_info(bool on) {
    position_info = on;
    save_settings();
}

void SettingsManager::set_bus_volume(std::string_view bus, double linear, bool save) {
    // Clamped first, so the stored and applied values agree: 1.4 becomes 1.0, and NaN becomes 0.0.
    const double volume = VOLUME_RANGE.clamp(linear);
    if (bus == AudioBuses::MASTER) {
        master_volume = volume;
        apply_master_volume();
    } else {
        bus_volumes.insert_or_assign(std::string(bus), volume);
        (void)AudioBuses::set_volume(bus, volume);
    }
    if (save) save_settings();
}

double SettingsManager::get_bus_volume(std::string_view bus) const {
    if (bus == AudioBuses::MASTER) return master_volume;
    const auto it = bus_volumes.find(bus);
    return it != bus_volumes.end() ? it->second : 1.0;
}

std::string SettingsManager::resolution_mode_of(const engine::io::ConfigFile& config) {
    std::string mode = stored_text(config, "graphics", "resolution_3d", "auto");
    return mode == "fixe" ? mode : std::string("auto");
}

double SettingsManager::floor_of(double scale) {
    // Only a strictly smaller distance replaces the default. For 0.8 the default is 0.03 away and
    // 0.85 is 0.05 away, so 0.77 stays; for 0.83 the distances are 0.06 and 0.02, so 0.85 wins.
    // NaN fails every comparison and gives the default.
    double best = RESOLUTION_FLOOR_DEFAULT;
    for (const double candidate : RESOLUTION_FLOORS) {
        if (std::abs(candidate - scale) < std::abs(best - scale)) best = candidate;
    }
    return best;
}

// --- sound

void SettingsManager::apply_master_volume() const {
    using engine::audio::AudioServer;
    // Zero has no finite level in decibels, so the volume is raised to at least SILENT before the
    // conversion and the mute does the rest. The mute is set either way on each call, so raising
    // the volume again lifts it.
    const std::string_view master = AudioBuses::MASTER;
    (void)AudioServer::set_bus_volume_db(master, AudioBuses::db_of(std::max(master_volume, AudioBuses::SILENT)));
    (void)AudioServer::set_bus_mute(master, master_volume <= MASTER_MUTE_AT);
}

void SettingsManager::apply_bus_volumes() const {
    for (const auto& [bus, volume] : bus_volumes) (void)AudioBuses::set_volume(bus, volume);
}

// --- keyboard bindings

void SettingsManager::apply_preset(std::string_view name) {
    // Keeps the name that was applied, which may differ from the one asked for.
    current_preset = KeyBindings::apply_preset(name);
    save_settings();
}

void SettingsManager::remap_action(std::string_view action, const engine::input::InputEvent& event,
                                   std::string_view path) {
    // A refused remap leaves the preset, the fields and the file alone. After an accepted one the
    // preset must become custom: under a named preset, the next load would put its movement keys
    // back over the saved ones.
    if (!KeyBindings::remap(action, event)) return;
    current_preset = KeyBindings::CUSTOM;
    save_settings(path);
}

std::string SettingsManager::get_action_key_name(std::string_view action) const {
    return KeyBindings::action_key_name(action);
}

engine::input::KeyCode SettingsManager::key_code_of(const engine::input::InputEvent& event) {
    return KeyBindings::key_code_of(event);
}

void SettingsManager::ensure_input_actions() { KeyBindings::ensure_input_actions(); }

}  // namespace game
