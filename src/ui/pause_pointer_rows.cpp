/*
 * Builds the mouse, gamepad and driving rows of the pause menu and keeps them in step with the
 * stored settings. Callbacks write a change straight to the settings services, while refresh()
 * goes the other way and copies stored values into the controls. The two meet in controls_, where
 * build() files raw pointers under short names for refresh() to look up, so build() must come
 * first. The mouse group drives the other two: its build() and refresh() call theirs.
 */
#include "src/ui/pause_pointer_rows.h"

#include "engine/core/format.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/slider.h"
#include "src/services/drive_settings.h"
#include "src/services/pad_settings.h"
#include "src/services/settings_manager.h"
#include "src/ui/pause_menu.h"

namespace game {

namespace ui = engine::ui;
using engine::io::Json;

namespace {

std::string times_text(double v) { return engine::format("× %.2f", v); }

void add_note(PauseMenu& menu, ui::BoxContainer& body, std::string_view text) {
    auto note = menu._label(std::string(text), "MutedLabel");
    note->set_wrap(true);
    body.add_child(std::move(note));
}

}  // namespace

// Returns null for an unknown name. refresh() uses what it looks up without a test, so the names
// there must match those filed in build() letter for letter.
ui::Control* PauseRowControls::control(std::string_view name) const {
    const auto it = controls_.find(name);
    return it == controls_.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- mouse

void PausePointerRows::build(PauseMenu& menu, ui::BoxContainer& body) {
    menu_ = &menu;
    menu._section(&body, "Souris");
    auto scale = menu._slider(SettingsManager::MOUSE_SCALE_RANGE.low, SettingsManager::MOUSE_SCALE_RANGE.high, 0.05,
                              [](double v) {
                                  // set_mouse() takes both values, so each callback passes the
                                  // current value of the one it does not change. The manager is
                                  // asked for when the callback runs, since it may be absent.
                                  if (SettingsManager* s = SettingsManager::instance()) s->set_mouse(v, s->invert_y);
                              });
    // The pointer is taken before the move, which hands the slider to the row and leaves scale
    // empty.
    controls_["sensitivity"] = scale.get();
    controls_["sensitivity_value"] = menu._slider_row(&body, "Sensibilité", std::move(scale));
    auto invert = menu._toggle([](bool on) {
        if (SettingsManager* s = SettingsManager::instance()) s->set_mouse(s->mouse_scale, on);
    });
    controls_["invert"] = invert.get();
    menu._row(&body, "Inverser l'axe vertical", std::move(invert));
    pad_.build(menu, body);
    drive_.build(menu, body);
}

void PausePointerRows::refresh() {
    if (!menu_) return;
    if (const SettingsManager* s = SettingsManager::instance()) {
        // Set without a signal, so that showing the stored scale does not run the callback and
        // write it back. The label beside it is filled in separately.
        get<ui::Slider>("sensitivity")->set_value_no_signal(s->mouse_scale);
        get<ui::Label>("sensitivity_value")->set_text(times_text(s->mouse_scale));
        PauseMenu::_set_toggle(get<ui::Button>("invert"), s->invert_y);
    }
    pad_.refresh();
    drive_.refresh();
}

// ---------------------------------------------------------------- gamepad

void PausePadRows::build(PauseMenu& menu, ui::BoxContainer& body) {
    menu_ = &menu;
    menu._section(&body, "Manette");
    // Each pair is the text shown and the value given to the callback. refresh() selects by that
    // value, so the French text can change without touching the stored setting.
    auto use = menu._segmented(Json::array({Json::array({"Auto", PadSettings::AUTO}), Json::array({"Oui", PadSettings::ON}),
                                            Json::array({"Non", PadSettings::OFF})}),
                               [](const Json& v) {
                                   // The speed and inversion are read at the click, not when the
                                   // row is built, so a change made on another row in between is
                                   // kept.
                                   PadSettings::change(v.get<std::string>(), PadSettings::look_scale(),
                                                       PadSettings::invert_y());
                               });
    controls_["use"] = use.get();
    menu._row(&body, "Utiliser une manette", std::move(use));
    add_note(menu, body, USE_NOTE);
    auto scale = menu._slider(PadSettings::SCALE_RANGE.low, PadSettings::SCALE_RANGE.high, 0.05, [](double v) {
        PadSettings::change(PadSettings::use(), v, PadSettings::invert_y());
    });
    controls_["speed"] = scale.get();
    controls_["speed_value"] = menu._slider_row(&body, "Vitesse de la caméra (stick droit)", std::move(scale));
    auto invert = menu._toggle([](bool on) { PadSettings::change(PadSettings::use(), PadSettings::look_scale(), on); });
    controls_["invert"] = invert.get();
    menu._row(&body, "Inverser l'axe vertical", std::move(invert));
}

void PausePadRows::refresh() {
    if (!menu_) return;
    PauseMenu::_select_segment(get<ui::BoxContainer>("use"), Json(PadSettings::use()));
    get<ui::Slider>("speed")->set_value_no_signal(PadSettings::look_scale());
    get<ui::Label>("speed_value")->set_text(times_text(PadSettings::look_scale()));
    PauseMenu::_set_toggle(get<ui::Button>("invert"), PadSettings::invert_y());
}

// ---------------------------------------------------------------- driving

void PauseDriveRows::build(PauseMenu& menu, ui::BoxContainer& body) {
    menu_ = &menu;
    menu._section(&body, "Conduite");
    auto aids = menu._segmented(
        Json::array({Json::array({"Arcade", DriveSettings::ARCADE}), Json::array({"Réaliste", DriveSettings::REALISTIC})}),
        [](const Json& v) { DriveSettings::change(v.get<std::string>(), DriveSettings::rumble()); });
    controls_["aids"] = aids.get();
    menu._row(&body, "Aides à la conduite", std::move(aids));
    add_note(menu, body, AIDS_NOTE);
    auto rumble = menu._toggle([](bool on) { DriveSettings::change(DriveSettings::aids(), on); });
    controls_["rumble"] = rumble.get();
    menu._row(&body, "Vibrations (manette, téléphone)", std::move(rumble));
}

void PauseDriveRows::refresh() {
    if (!menu_) return;
    PauseMenu::_select_segment(get<ui::BoxContainer>("aids"), Json(DriveSettings::aids()));
    PauseMenu::_set_toggle(get<ui::Button>("rumble"), DriveSettings::rumble());
}

}  // namespace game
