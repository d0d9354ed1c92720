// The options page of the pause menu: the device rows of the builders, then the menu's own
// sections "Son", "Graphismes", "Interface" and "Mode test", with the operations behind them.

#include <cmath>

#include "engine/core/format.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/slider.h"
#include "src/services/graphics_quality.h"
#include "src/services/settings_manager.h"
#include "src/ui/pause_menu.h"

namespace game {

namespace ui = engine::ui;
using engine::io::Json;

namespace {

constexpr std::string_view QUALITY_NOTE =
    "Voitures et passants suivent tout de suite ; distance d'affichage des arbres, bâtiments et objets au prochain "
    "lancement.";
// A format with one %s, the forced quality. It begins with a space because it is appended to
// QUALITY_NOTE.
constexpr std::string_view QUALITY_FORCED_NOTE =
    " Qualité « %s » imposée au lancement (--quality) : le choix ici vaut pour la session et les suivants sans cette "
    "option.";
constexpr std::string_view AA_TEMPORAL_NOTE = "Anticrénelage temporel (FSR 2) en qualité ultra.";
// A format as well: its %s takes the name of the quality's default antialiasing.
constexpr std::string_view AA_NOTE =
    "Lisse les arêtes. Défaut de cette qualité : %s ; plus net, plus coûteux de gauche à droite.";
constexpr std::string_view UPSCALER_NOTE =
    "Quand la 3D est calculée moins fin (qualités basses, mode performance, résolution automatique) : FSR 1 garde "
    "les arêtes, le bilinéaire est plus doux mais plus léger. Automatique : bilinéaire en « bas » et « très bas » sur "
    "une puce graphique intégrée, FSR 1 ailleurs.";
// Shown as it stands and not to be passed to format(), where the "% d" of "77 % de" would be read
// as a conversion.
constexpr std::string_view PERFORMANCE_NOTE =
    "Image calculée à 77 % de la définition puis agrandie (FSR1) : plus fluide, un peu plus douce.";
constexpr std::string_view RESOLUTION_NOTE =
    "Automatique : quand la carte graphique ne suit pas, la 3D est calculée un peu moins fin (jusqu'au plancher "
    "choisi) puis agrandie ; elle redevient nette dès que possible. Texte et interface restent nets. Qualités "
    "« moyen » et au-dessus.";
constexpr std::string_view TEST_MODE_NOTE = "Ajoute la rubrique Test : météo, saison, heure et vitesse du temps.";

// Gives the [[label, value], ...] shape that _segmented expects.
Json pairs(std::initializer_list<std::pair<const char*, Json>> values) {
    Json out = Json::array();
    for (const auto& v : values) out.push_back(Json::array({v.first, v.second}));
    return out;
}

// Built on the first call and then shared, like the lists below. The second element of each pair
// is the identifier that is stored in the settings and compared on refresh, so changing one here
// breaks the match with saved values; the label can change freely.
const Json& qualities() {
    static const Json v = pairs({{"Très bas", "tres_bas"}, {"Bas", "bas"}, {"Moyen", "moyen"}, {"Élevé", "eleve"},
                                 {"Ultra", "ultra"}});
    return v;
}
// The complete list, from which _refresh_options hides the modes that the current quality does not
// offer.
const Json& antialiasing() {
    static const Json v = pairs({{"Léger (FXAA)", "fxaa"},
                                 {"Équilibré (SMAA)", "smaa"},
                                 {"Net (MSAA 2x)", "msaa2x"},
                                 {"Très net (MSAA 4x)", "msaa4x"}});
    return v;
}
const Json& upscalers() {
    static const Json v = pairs({{"Automatique", ""}, {"FSR 1", "fsr1"}, {"Bilinéaire", "bilineaire"}});
    return v;
}
// The setting behind these two is a bool: "auto" stands for true and "fixe" for false, converted
// on choice and again on refresh.
const Json& resolution_modes() {
    static const Json v = pairs({{"Automatique (recommandé)", "auto"}, {"Toujours 100 %", "fixe"}});
    return v;
}
// The values are numbers, not strings: the choice handler reads them as double, and
// _select_segment matches them with its tolerance.
const Json& resolution_floors() {
    static const Json v = pairs({{"70 %", 0.7}, {"77 %", 0.77}, {"85 %", 0.85}});
    return v;
}

// Gives an empty view when the current world has no render server, so callers need no test of
// their own before passing it on.
QualityView main_view() {
    engine::render::RenderServer* server = engine::World3D::current().render;
    return server ? QualityView{server, server->main_viewport()} : QualityView{};
}

// Null when the control is null or of another type. _refresh_options mostly uses the result
// without a test, so the type asked for there must be the one registered under that name in
// build_options.
template <class T>
T* as(ui::Control* c) {
    return dynamic_cast<T*>(c);
}

}  // namespace

// Places the three device builders' rows first, then the menu's own sections in reading order.
// Controls that change later are recorded by name in options_, which holds plain pointers: the
// body owns the controls. Each pointer is taken before its unique_ptr is moved into a row, as it
// would be null afterwards. Rows start without values; _refresh_options fills them in.
void PauseMenu::build_options(ui::BoxContainer& body) {
    keyboard_rows_.build(*this, body, handheld_);
    pointer_rows_.build(*this, body);
    touch_rows_->build(*this, body);
    auto note = [&](std::string name, std::string_view text) {
        auto l = _label(std::string(text), "MutedLabel");
        l->set_wrap(true);
        options_[std::move(name)] = l.get();
        body.add_child(std::move(l));
    };
    auto keep = [&](std::string name, ui::Control* c) { options_[std::move(name)] = c; };

    _section(&body, "Son");
    // The slider counts in percent and the setting from 0 to 1: a position of 35 stores 0.35.
    auto volume = _slider(0, 100, 5, [](double v) {
        if (SettingsManager* s = SettingsManager::instance()) s->set_master_volume(v / 100.0);
    });
    keep("volume", volume.get());
    keep("volume_value", _slider_row(&body, "Volume général", std::move(volume)));

    _section(&body, "Graphismes");
    auto quality = _segmented(qualities(), [this](const Json& v) { apply_quality(v.get<std::string>()); });
    keep("quality", quality.get());
    _row(&body, "Qualité", std::move(quality));
    note("quality_note", QUALITY_NOTE);
    auto aa = _segmented(antialiasing(), [this](const Json& v) { apply_antialiasing(v.get<std::string>()); });
    keep("aa", aa.get());
    // The row is kept as well as its buttons, because a quality without any choice hides the title
    // along with them.
    keep("aa_row", _row(&body, "Anticrénelage", std::move(aa)));
    note("aa_note", "");
    auto upscaler = _segmented(upscalers(), [this](const Json& v) { apply_upscaler(v.get<std::string>()); });
    keep("upscaler", upscaler.get());
    _row(&body, "Agrandissement", std::move(upscaler));
    note("upscaler_note", UPSCALER_NOTE);
    auto performance = _toggle([this](bool on) { apply_performance(on); });
    keep("performance", performance.get());
    _row(&body, "Mode performance", std::move(performance));
    note("performance_note", PERFORMANCE_NOTE);
    auto resolution =
        _segmented(resolution_modes(), [this](const Json& v) { apply_dynamic_resolution(v.get<std::string>() == "auto"); });
    keep("resolution", resolution.get());
    _row(&body, "Résolution 3D", std::move(resolution));
    auto floor = _segmented(resolution_floors(), [this](const Json& v) { apply_resolution_floor(v.get<double>()); });
    keep("floor", floor.get());
    _row(&body, "Au plus bas", std::move(floor));
    note("resolution_note", RESOLUTION_NOTE);

    _section(&body, "Interface");
    auto minimap = _toggle([](bool on) {
        // set_minimap takes both values at once, so the switch passes the current scale back
        // unchanged, just as the size slider below passes back the current visibility.
        if (SettingsManager* s = SettingsManager::instance()) s->set_minimap(on, s->minimap_scale);
    });
    keep("minimap", minimap.get());
    _row(&body, "Minicarte", std::move(minimap));
    auto size = _slider(SettingsManager::MINIMAP_SCALE_RANGE.low, SettingsManager::MINIMAP_SCALE_RANGE.high, 0.1,
                        [](double v) {
                            if (SettingsManager* s = SettingsManager::instance()) s->set_minimap(s->minimap_enabled, v);
                        });
    keep("minimap_size", size.get());
    keep("minimap_size_value", _slider_row(&body, "Taille de la minicarte", std::move(size)));

    _section(&body, "Mode test");
    auto test = _toggle([this](bool on) { set_test_mode(on); });
    keep("test_mode", test.get());
    _row(&body, "Mode test", std::move(test));
    note("test_mode_note", TEST_MODE_NOTE);
}

// Null for an unknown name, and for every name before the build.
ui::Control* PauseMenu::option(std::string_view name) const {
    const auto it = options_.find(name);
    return it == options_.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- operations

void PauseMenu::apply_quality(const std::string& preset) {
    if (SettingsManager* s = SettingsManager::instance()) s->set_graphics_quality(preset);
    // The setting is stored even when there is no main node or it does not implement
    // GraphicsQualityTarget; the live change needs both that interface and a known preset. The
    // refresh then updates the antialiasing row, whose choices depend on the quality.
    if (auto* target = dynamic_cast<GraphicsQualityTarget*>(main())) {
        if (GraphicsQuality::is_preset(preset)) target->apply_graphics_quality(preset);
    }
    _refresh_options();
}

void PauseMenu::apply_antialiasing(const std::string& mode) {
    // Stored before it is applied: the call below receives only the view, not the mode.
    if (SettingsManager* s = SettingsManager::instance()) s->set_antialiasing(mode);
    GraphicsQuality::apply_antialiasing(main_view());
    _refresh_options();
}

void PauseMenu::apply_upscaler(const std::string& mode) {
    SettingsManager* s = SettingsManager::instance();
    if (s) s->set_upscaler(mode);
    // The upscaler takes effect by applying the performance setting again with its current value,
    // so choosing one does not switch performance mode on or off. Without the settings service it
    // counts as off.
    GraphicsQuality::apply_performance(main_view(), s && s->performance_mode);
    _refresh_options();
}

void PauseMenu::apply_performance(bool on) {
    if (SettingsManager* s = SettingsManager::instance()) s->set_performance_mode(on);
    GraphicsQuality::apply_performance(main_view(), on);
}

void PauseMenu::apply_dynamic_resolution(bool on) {
    if (SettingsManager* s = SettingsManager::instance()) s->set_dynamic_resolution(on);
    _refresh_options();
}

void PauseMenu::apply_resolution_floor(double scale) {
    if (SettingsManager* s = SettingsManager::instance()) s->set_resolution_floor(scale);
}

void PauseMenu::set_test_mode(bool on) {
    if (SettingsManager* s = SettingsManager::instance()) s->set_test_mode(on);
    // Refreshes all the pages and not just the options, because the "test" navigation button
    // appears or disappears with this setting.
    refresh_pages();
}

// From here on menu_input() takes the next key press for this action. Starting another capture
// simply replaces the action that was waiting.
void PauseMenu::_start_remap(const std::string& action) {
    remap_action_ = action;
    if (ui::Button* b = keyboard_rows_.key_button(action)) b->set_text(std::string(PauseKeyboardRows::CAPTURE_PROMPT));
    _refresh_options();
}

// Ends the capture in every case: after a new key has been bound, after Escape and when the menu
// closes. It does not undo a binding. The action is cleared first, so the rows are redrawn with no
// capture under way.
void PauseMenu::_cancel_remap() {
    remap_action_.clear();
    _refresh_options();
}

// ---------------------------------------------------------------- refresh

void PauseMenu::_refresh_options() {
    if (!root_) return;
    keyboard_rows_.refresh();
    pointer_rows_.refresh();
    touch_rows_->refresh();
    const SettingsManager* s = SettingsManager::instance();
    if (!s) return;
    as<ui::Slider>(option("volume"))->set_value_no_signal(s->master_volume * 100.0);
    // Rounded, not truncated: 0.29 * 100 is slightly under 29 in floating point and would read 28
    // %.
    as<ui::Label>(option("volume_value"))->set_text(engine::format("%d %%", static_cast<int>(std::lround(s->master_volume * 100.0))));

    const std::string& quality = s->graphics_quality;
    _select_segment(as<ui::BoxContainer>(option("quality")), Json(quality));
    std::string quality_note(QUALITY_NOTE);
    // Added only when the quality forced at launch differs from the saved one; when they agree
    // there is nothing to explain.
    if (!s->quality_forced.empty() && s->quality_forced != s->saved_quality) {
        quality_note += engine::format(std::string(QUALITY_FORCED_NOTE).c_str(), s->quality_forced.c_str());
    }
    as<ui::Label>(option("quality_note"))->set_text(std::move(quality_note));
    _set_toggle(as<ui::Button>(option("performance")), s->performance_mode);

    // The choices follow the quality currently in use. An empty list means that the quality has no
    // mode to pick: every button is hidden, then the whole row, and the note switches to the
    // temporal antialiasing text.
    const std::span<const std::string_view> choices = GraphicsQuality::aa_choices(quality);
    auto* aa = as<ui::BoxContainer>(option("aa"));
    for (size_t i = 0; i < aa->child_count(); ++i) {
        auto* b = dynamic_cast<ui::Button*>(aa->child(i));
        if (!b) continue;
        const std::string id = b->get_meta("value").get<std::string>();
        bool offered = false;
        for (std::string_view c : choices) offered = offered || c == id;
        b->set_visible(offered);
    }
    option("aa_row")->set_visible(!choices.empty());
    // Selects the mode in effect for this quality, as session_aa() gives it. If it matches no
    // button, none stays pressed.
    _select_segment(aa, Json(GraphicsQuality::session_aa(quality)));
    // The temporary strings behind both c_str() calls live until the end of the full expression,
    // so format() can read them.
    as<ui::Label>(option("aa_note"))
        ->set_text(choices.empty()
                       ? std::string(AA_TEMPORAL_NOTE)
                       : engine::format(std::string(AA_NOTE).c_str(),
                                        std::string(GraphicsQuality::aa_name(GraphicsQuality::aa_default(quality))).c_str()));

    _select_segment(as<ui::BoxContainer>(option("upscaler")), Json(s->upscaler));
    _select_segment(as<ui::BoxContainer>(option("resolution")), Json(s->dynamic_resolution ? "auto" : "fixe"));
    auto* floor = as<ui::BoxContainer>(option("floor"));
    _select_segment(floor, Json(s->resolution_floor));
    // The floor has a use only while the resolution adapts. With a fixed resolution the buttons
    // are disabled, but the stored value stays marked, ready for when the automatic mode returns.
    for (size_t i = 0; i < floor->child_count(); ++i) {
        if (auto* b = dynamic_cast<ui::Button*>(floor->child(i))) b->set_disabled(!s->dynamic_resolution);
    }

    _set_toggle(as<ui::Button>(option("minimap")), s->minimap_enabled);
    as<ui::Slider>(option("minimap_size"))->set_value_no_signal(s->minimap_scale);
    // One decimal is enough, as the slider moves in steps of 0.1: 1.2 shows as "× 1.2".
    as<ui::Label>(option("minimap_size_value"))->set_text(engine::format("× %.1f", s->minimap_scale));
    _set_toggle(as<ui::Button>(option("test_mode")), s->test_mode);
}

}  // namespace game
