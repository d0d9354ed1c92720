// The settings service: its start, the file's load and save, overrides, bad values, setters.
#include "src/services/settings_manager.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/input/input.h"
#include "services_fixture.h"
#include "src/services/drive_settings.h"
#include "src/services/pad_settings.h"
#include "src/socle/game_info.h"

namespace game {
namespace {

using engine::audio::AudioServer;
using engine::input::Input;

// Adds a signal counter to the fixture. The count belongs to the service passed in: start_run
// builds a new one, which has to be connected again.
class SettingsManagerTest : public ServicesTest {
protected:
    int changes_ = 0;
    // Connected after start_run, so signals sent during the start are not counted. The slot holds
    // a pointer to the fixture, whose TearDown destroys the service while the counter still
    // exists.
    void count_changes(SettingsManager& s) {
        s.settings_changed.connect([this] { ++changes_; });
    }
};

TEST_F(SettingsManagerTest, WithoutFileTheLocaleAndMachineDecideAndNothingIsWritten) {
    // Set before the start, which is when the locale is read. The fixture has removed LC_ALL and
    // LC_MESSAGES, which would otherwise win over LANG.
    setenv("LANG", "fr_FR.UTF-8", 1);
    SettingsManager& s = start_run();
    EXPECT_EQ(s.current_preset, "azerty");
    // key_of gives -1 for no key or several, so this also proves that the action has exactly one
    // keyboard binding.
    EXPECT_EQ(key_of("move_forward"), 'z');
    EXPECT_EQ(s.saved_quality, "moyen");
    EXPECT_EQ(s.graphics_quality, "moyen");
    EXPECT_TRUE(s.dynamic_resolution);
    EXPECT_DOUBLE_EQ(s.resolution_floor, 0.77);
    // Choosing defaults must not create the file; the setters write it later.
    EXPECT_FALSE(std::filesystem::exists(settings_path()));
    // start_run resets the startup profile, so a mark of zero or more was set by this very start.
    EXPECT_GE(StartupProfile::mark_ms(SettingsManager::SERVICES_READY_MILESTONE), 0);
    EXPECT_TRUE(warnings.empty());

    setenv("LANG", "de_DE.UTF-8", 1);
    // Destroys the previous service, so the reference s may not be used from here on. A locale
    // that is not French gets qwerty.
    EXPECT_EQ(start_run().current_preset, "qwerty");
}

TEST_F(SettingsManagerTest, TheWindowShowsTheGamesNameUnlessHeadless) {
    // The fixture selects the headless display driver, under which no title is set.
    EXPECT_EQ(start_run().window_title(), "");
    const std::filesystem::path data = root / "data";
    std::filesystem::create_directories(data);
    ASSERT_TRUE(engine::io::write_file_atomic(data / "titre.json", R"({"nom": "  Nantes la nuit "})", "test"));
    // The fixture does not reset GameInfo, so this test does it before the start, to have the name
    // read from its own data folder, and again at the end for the tests that follow.
    GameInfo::reset();
    engine::os::Machine::set_display_driver("x11");
    // The spaces around the name in the file are trimmed.
    EXPECT_EQ(start_run({"--data-dir=" + data.string()}).window_title(), "Nantes la nuit");
    GameInfo::reset();
}

TEST_F(SettingsManagerTest, ForcedQualityIsForThisRunOnly) {
    write_settings("[graphics]\nquality=\"bas\"\n");
    SettingsManager& s = start_run({"--quality=ultra"});
    // Three values are kept apart: the preset in use, the one forced by the argument, and the one
    // meant for the file.
    EXPECT_EQ(s.graphics_quality, "ultra");
    EXPECT_EQ(s.quality_forced, "ultra");
    EXPECT_EQ(s.saved_quality, "bas");
    // Any setter writes the whole file, so this save would store ultra if it used the preset in
    // force instead of the saved one.
    s.set_mouse(1.5, false);
    EXPECT_EQ(saved().get_text("graphics", "quality", ""), "bas");

    // A choice made while forced is what later runs get; this run keeps the forced preset.
    s.set_graphics_quality("eleve");
    EXPECT_EQ(saved().get_text("graphics", "quality", ""), "eleve");

    // An unknown preset forces nothing, and the run takes eleve, which the previous run wrote to
    // the file.
    SettingsManager& unforced = start_run({"--quality=turbo"});
    EXPECT_EQ(unforced.quality_forced, "");
    EXPECT_EQ(unforced.graphics_quality, "eleve");
    // The unknown value does not stop the search: the valid one after it is used.
    EXPECT_EQ(start_run({"--quality=turbo", "--quality=bas"}).graphics_quality, "bas");
    // This flag forces a preset of its own, moyen, without naming it.
    EXPECT_EQ(start_run({"--rendu-reference"}).quality_forced, "moyen");
}

TEST_F(SettingsManagerTest, CommandLineFlagsReachTheFileWithTheNextSave) {
    SettingsManager& s = start_run({"--performance", "--mode-test"});
    EXPECT_TRUE(s.performance_mode);
    EXPECT_TRUE(s.test_mode);
    // The flags change the state in memory but do not write the file by themselves.
    EXPECT_FALSE(std::filesystem::exists(settings_path()));
    // Setting the mouse saves all settings, so both flags go to the file along with it.
    s.set_mouse(2.0, true);
    const engine::io::ConfigFile file = saved();
    EXPECT_TRUE(file.get_bool("graphics", "performance", false));
    EXPECT_TRUE(file.get_bool("game", "test_mode", false));
}

TEST_F(SettingsManagerTest, OtherOwnersKeysSurviveAndTheOldResolutionKeyGoes) {
    write_settings(
        "[tactile]\nmode=\"oui\"\nzones=[1, 2.5, {\"x\": 3}]\n"
        "[world]\naircraft=false\n"
        "[graphics]\ndynamic_resolution=false\nquality=\"bas\"\n"
        "[input]\nlayout_note=\"à moi\"\n");
    SettingsManager& s = start_run();
    // Writes straight into the shared config, as another owner of a section would. save_settings
    // then has to keep this key next to those loaded from the file.
    s.config.set("tactile", "taille", 1.25);
    s.save_settings();
    const engine::io::ConfigFile file = saved();
    EXPECT_EQ(file.get_text("tactile", "mode", ""), "oui");
    // The compact dump shows that nested values keep their types: 1 stays an integer, 2.5 a real
    // and the object an object.
    EXPECT_EQ(file.get("tactile", "zones").dump(), R"([1,2.5,{"x":3}])");
    EXPECT_DOUBLE_EQ(file.get_real("tactile", "taille", 0.0), 1.25);
    EXPECT_FALSE(file.get_bool("world", "aircraft", true));
    EXPECT_EQ(file.get_text("input", "layout_note", ""), "à moi");
    // Loaded from the old file but dropped at the save, unlike the keys of other owners.
    EXPECT_FALSE(file.has_key("graphics", "dynamic_resolution"));
    // The first section of the file is still first, so saving keeps the order of the sections.
    EXPECT_EQ(file.sections().front(), "tactile");
}

// One line of a settings file and the check to run on the service that loaded it. Checks on the
// static pad and driving options ignore the service argument.
struct LoadCase {
    const char* line;  // "[section]\nkey=value"
    std::function<void(const SettingsManager&)> check;
};

TEST_F(SettingsManagerTest, StoredValuesAreConvertedClampedOrDefaulted) {
    // Numbers out of range go to the nearest limit (a mouse scale of 5 becomes 3.0), while text
    // that is no number, or nan, gives the default. The resolution floor snaps to the closest of
    // 0.7, 0.77 and 0.85: 0.8 is 0.03 from 0.77 and 0.05 from 0.85, so it becomes 0.77. Unknown
    // words fall back, and an unknown bus is not stored.
    const std::vector<LoadCase> cases = {
        {"[mouse]\nscale=5", [](auto& s) { EXPECT_DOUBLE_EQ(s.mouse_scale, 3.0); }},
        {"[mouse]\nscale=0.1", [](auto& s) { EXPECT_DOUBLE_EQ(s.mouse_scale, 0.25); }},
        {"[mouse]\nscale=\"1.5\"", [](auto& s) { EXPECT_DOUBLE_EQ(s.mouse_scale, 1.5); }},
        {"[mouse]\nscale=\"vite\"", [](auto& s) { EXPECT_DOUBLE_EQ(s.mouse_scale, 1.0); }},
        {"[mouse]\nscale=nan", [](auto& s) { EXPECT_DOUBLE_EQ(s.mouse_scale, 1.0); }},
        {"[mouse]\ninvert_y=1", [](auto& s) { EXPECT_TRUE(s.invert_y); }},
        {"[hud]\nminimap_scale=0", [](auto& s) { EXPECT_DOUBLE_EQ(s.minimap_scale, 0.6); }},
        {"[hud]\nminimap_scale=9", [](auto& s) { EXPECT_DOUBLE_EQ(s.minimap_scale, 1.6); }},
        {"[hud]\nminimap=\"false\"", [](auto& s) { EXPECT_FALSE(s.minimap_enabled); }},
        {"[audio]\nmaster=-2", [](auto& s) { EXPECT_DOUBLE_EQ(s.master_volume, 0.0); }},
        {"[audio]\nPas=2.0", [](auto& s) { EXPECT_DOUBLE_EQ(s.get_bus_volume("Pas"), 1.0); }},
        {"[audio]\nAmbiance=0.25", [](auto& s) { EXPECT_DOUBLE_EQ(s.get_bus_volume("Ambiance"), 0.25); }},
        {"[audio]\nInconnu=0.5", [](auto& s) { EXPECT_TRUE(s.bus_volumes.empty()); }},
        {"[graphics]\nquality=\"turbo\"", [](auto& s) { EXPECT_EQ(s.saved_quality, "moyen"); }},
        {"[graphics]\nquality=5", [](auto& s) { EXPECT_EQ(s.graphics_quality, "moyen"); }},
        {"[graphics]\nresolution_floor=0.72", [](auto& s) { EXPECT_DOUBLE_EQ(s.resolution_floor, 0.7); }},
        {"[graphics]\nresolution_floor=0.8", [](auto& s) { EXPECT_DOUBLE_EQ(s.resolution_floor, 0.77); }},
        {"[graphics]\nresolution_floor=0.9", [](auto& s) { EXPECT_DOUBLE_EQ(s.resolution_floor, 0.85); }},
        {"[graphics]\nresolution_floor=0", [](auto& s) { EXPECT_DOUBLE_EQ(s.resolution_floor, 0.7); }},
        {"[graphics]\nresolution_3d=\"fixe\"", [](auto& s) { EXPECT_FALSE(s.dynamic_resolution); }},
        {"[graphics]\nresolution_3d=\"bizarre\"", [](auto& s) { EXPECT_TRUE(s.dynamic_resolution); }},
        {"[graphics]\nantialiasing=\"smaa\"", [](auto& s) { EXPECT_EQ(s.antialiasing, "smaa"); }},
        {"[graphics]\nantialiasing=\"taa\"", [](auto& s) { EXPECT_EQ(s.antialiasing, ""); }},
        {"[graphics]\nupscaler=\"dlss\"", [](auto& s) { EXPECT_EQ(s.upscaler, ""); }},
        {"[input]\npreset=\"dvorak\"", [](auto& s) { EXPECT_EQ(s.current_preset, "custom"); }},
        {"[pad]\nuse=\"peut-etre\"", [](auto&) { EXPECT_EQ(PadSettings::use(), "auto"); }},
        {"[pad]\nlook_scale=5", [](auto&) { EXPECT_DOUBLE_EQ(PadSettings::look_scale(), 3.0); }},
        {"[conduite]\naides=\"simulation\"", [](auto&) { EXPECT_EQ(DriveSettings::aids(), "arcade"); }},
        {"[conduite]\nvibrations=false", [](auto&) { EXPECT_FALSE(DriveSettings::rumble()); }},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.line);
        // Each case replaces the whole file and start_run resets the static options, so nothing
        // carries over from the case before.
        write_settings(c.line);
        c.check(start_run());
    }
}

TEST_F(SettingsManagerTest, BrokenLinesWarnAndTheRestLoadsAndSurvives) {
    // Three lines are broken: one without an equals sign, a section header without its bracket and
    // a list that is not closed. Each gives one warning, and reading goes on with the next line.
    write_settings("[mouse]\nscale=2\nce n'est pas une clé\n[tactile\n[hud]\nminimap=false\nzoom=[1, 2\n");
    SettingsManager& s = start_run();
    EXPECT_EQ(warnings.size(), 3u);
    EXPECT_NE(warnings.front().find("SettingsManager : "), std::string::npos);
    EXPECT_DOUBLE_EQ(s.mouse_scale, 2.0);
    EXPECT_FALSE(s.minimap_enabled);
    // Forces a save after the partly failed load, to show that the values which were read
    // correctly are written back.
    s.set_test_mode(true);
    const engine::io::ConfigFile file = saved();
    EXPECT_DOUBLE_EQ(file.get_real("mouse", "scale", 0.0), 2.0);
    EXPECT_FALSE(file.get_bool("hud", "minimap", true));
}

TEST_F(SettingsManagerTest, FailedWriteKeepsTheOldFileAndIsReported) {
    write_settings("[mouse]\nscale=2\n");
    const std::string before = settings_text();
    SettingsManager& s = start_run();
    count_changes(s);
    // Drops anything logged by the start, so the count below covers only the failed save.
    warnings.clear();
    // Set after write_settings, which uses the same atomic writer and would fail as well. The
    // fixture's TearDown takes the fault away.
    engine::io::set_atomic_write_fault_for_tests(engine::io::AtomicWriteFault::rename);
    s.set_mouse(0.5, true);
    // The write fails at the rename, the step that would put the new text in place, so the old
    // file stays whole.
    EXPECT_EQ(settings_text(), before);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings.front().rfind("SettingsManager : ", 0), 0u);
    // The change still holds for this run: listeners are told and the new value stays in memory,
    // though it did not reach the disk.
    EXPECT_EQ(changes_, 1);
    EXPECT_DOUBLE_EQ(s.mouse_scale, 0.5);
}

TEST_F(SettingsManagerTest, PathsCannotLeaveTheUserFolder) {
    SettingsManager& s = start_run();
    count_changes(s);
    // Tries both ways out of the folder, a relative path going up and an absolute one.
    s.save_settings("../ailleurs.cfg");
    s.save_settings("/tmp/ailleurs.cfg");
    EXPECT_FALSE(std::filesystem::exists(root / "ailleurs.cfg"));
    // Each call sends its signal even though its path was not accepted.
    EXPECT_EQ(changes_, 2);
    std::filesystem::create_directories(root / "autre");
    // A readable file with a scale of 3 waits at the target. The scale staying at 1.0 therefore
    // shows that the path was refused, not that the file was missing.
    ASSERT_TRUE(engine::io::write_file_atomic(root / "autre" / "settings.cfg", "[mouse]\nscale=3\n", "test"));
    s.load_settings("../autre/settings.cfg");
    EXPECT_DOUBLE_EQ(s.mouse_scale, 1.0);
}

TEST_F(SettingsManagerTest, OneRunsFileIsReadBackIdenticallyByTheNext) {
    SettingsManager& first = start_run();
    first.set_graphics_quality("eleve");
    first.set_performance_mode(true);
    first.set_dynamic_resolution(false);
    // Not one of the allowed steps: it is stored as 0.85, which the next run must read.
    first.set_resolution_floor(0.86);
    first.set_antialiasing("msaa4x");
    first.set_upscaler("fsr1");
    first.set_minimap(false, 1.3);
    first.set_mouse(0.7, true);
    first.set_bus_volume("Vehicules", 0.4);
    first.set_bus_volume("Pas", 0.1);
    first.set_master_volume(0.6);
    first.set_position_info(true);
    PadSettings::change("non", 2.5, true);
    DriveSettings::change("realiste", false);
    first.apply_preset("azerty");
    // Taken after the last change, so the text holds all of them. It is compared with what the
    // next run writes.
    const std::string text = settings_text();

    // The previous service is destroyed and the static options are reset, so the values checked
    // below can only come from the file.
    SettingsManager& next = start_run();
    EXPECT_EQ(next.saved_quality, "eleve");
    EXPECT_TRUE(next.performance_mode);
    EXPECT_FALSE(next.dynamic_resolution);
    EXPECT_DOUBLE_EQ(next.resolution_floor, 0.85);
    EXPECT_EQ(next.antialiasing, "msaa4x");
    EXPECT_EQ(next.upscaler, "fsr1");
    EXPECT_FALSE(next.minimap_enabled);
    EXPECT_DOUBLE_EQ(next.minimap_scale, 1.3);
    EXPECT_DOUBLE_EQ(next.mouse_scale, 0.7);
    EXPECT_TRUE(next.invert_y);
    EXPECT_DOUBLE_EQ(next.get_bus_volume("Vehicules"), 0.4);
    EXPECT_DOUBLE_EQ(next.get_bus_volume("Pas"), 0.1);
    EXPECT_DOUBLE_EQ(next.master_volume, 0.6);
    EXPECT_TRUE(next.position_info);
    EXPECT_EQ(PadSettings::use(), "non");
    EXPECT_DOUBLE_EQ(PadSettings::look_scale(), 2.5);
    EXPECT_TRUE(PadSettings::invert_y());
    EXPECT_EQ(DriveSettings::aids(), "realiste");
    EXPECT_FALSE(DriveSettings::rumble());
    EXPECT_EQ(next.current_preset, "azerty");
    // Saving without a change must give the same text, so key order and number formatting are
    // stable from one run to the next.
    next.save_settings();
    EXPECT_EQ(settings_text(), text);
}

TEST_F(SettingsManagerTest, SettersSaveAndSignalExceptAnUnknownPreset) {
    SettingsManager& s = start_run();
    count_changes(s);
    // An unknown quality is refused outright: no new value, no signal and no file.
    s.set_graphics_quality("cinema");
    EXPECT_EQ(changes_, 0);
    EXPECT_FALSE(std::filesystem::exists(settings_path()));
    EXPECT_EQ(s.graphics_quality, "moyen");

    // With false as last argument the volume changes without saving or signalling, which suits a
    // slider being dragged. It reaches the file with the next setter that saves, here the
    // antialiasing one.
    s.set_bus_volume("Ambiance", 0.3, false);
    EXPECT_EQ(changes_, 0);
    // Unlike the quality, an unknown antialiasing value is replaced by the empty default, and that
    // counts as a change: it is saved and signalled.
    s.set_antialiasing("taa");
    EXPECT_EQ(changes_, 1);
    EXPECT_EQ(s.antialiasing, "");
    EXPECT_DOUBLE_EQ(saved().get_real("audio", "Ambiance", 0.0), 0.3);
    s.set_minimap(true, 0.1);
    EXPECT_DOUBLE_EQ(s.minimap_scale, 0.6);
    // A bus that was never set reads as full volume.
    EXPECT_DOUBLE_EQ(s.get_bus_volume("Jamais"), 1.0);
}

TEST_F(SettingsManagerTest, VolumesReachTheBuses) {
    // The buses must exist before the start, because loading applies the volumes to them.
    // start_run leaves the audio server alone, so they are still there.
    AudioServer::add_bus("Vehicules");
    AudioServer::add_bus("Pas");
    write_settings("[audio]\nmaster=0\nPas=0.5\n");
    SettingsManager& s = start_run();
    // A volume is linear in the file and in decibels on the bus: 20·log10(0.5) = -6.0206.
    EXPECT_NEAR(AudioServer::bus_volume_db("Pas"), -6.0206, 1e-3);
    EXPECT_FALSE(AudioServer::is_bus_mute("Pas"));
    EXPECT_TRUE(AudioServer::is_bus_mute("Master"));
    // Zero has no finite value in decibels, so the level stops at -80 and the bus is muted as
    // well.
    EXPECT_NEAR(AudioServer::bus_volume_db("Master"), -80.0, 1e-3);
    s.set_master_volume(0.5);
    // Raising the volume again must also lift the mute, not just set the level.
    EXPECT_FALSE(AudioServer::is_bus_mute("Master"));
    EXPECT_NEAR(AudioServer::bus_volume_db("Master"), -6.0206, 1e-3);
    // The master mutes from 0.001 down, the other buses only from 0.0001 down.
    s.set_master_volume(0.0005);
    EXPECT_TRUE(AudioServer::is_bus_mute("Master"));
    // The same 0.0005 that mutes the master lies above the limit of 0.0001 for other buses, so
    // this one stays audible; 0.00005 lies below it.
    s.set_bus_volume("Vehicules", 0.0005);
    EXPECT_FALSE(AudioServer::is_bus_mute("Vehicules"));
    s.set_bus_volume("Vehicules", 0.00005);
    EXPECT_TRUE(AudioServer::is_bus_mute("Vehicules"));
    s.set_bus_volume("Vehicules", 1.0);
    EXPECT_FALSE(AudioServer::is_bus_mute("Vehicules"));
    EXPECT_NEAR(AudioServer::bus_volume_db("Vehicules"), 0.0, 1e-6);
    // A bus the mixer lacks is still remembered for the file.
    s.set_bus_volume("Ambiance", 0.2);
    // No such bus was added in this test, yet its volume is saved.
    EXPECT_DOUBLE_EQ(saved().get_real("audio", "Ambiance", 0.0), 0.2);
}

}  // namespace
}  // namespace game
