/*
 * Builds the menu's shell once, on the first open(), then switches it between its closed state and
 * one visible page. Events arrive through menu_input(), which decides from is_open_, welcome_,
 * current_page_ and remap_action_ whether to open, close, move the focus or bind a key. open()
 * runs in a fixed order: build, refresh every page, show the requested one, then focus it. The row
 * makers at the end create the controls that the page builders append, and their signals are
 * connected with this menu as receiver. Values are written back to those controls without emitting
 * signals, so a refresh does not count as a choice by the player.
 */
#include "src/ui/pause_menu.h"

#include <cmath>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/os/clock.h"
#include "engine/os/machine.h"
#include "engine/scene2d/canvas_item.h"
#include "engine/ui/focus.h"
#include "engine/ui/ui_input.h"
#include "src/world/teleport_locations_data.h"
#include "src/services/key_bindings.h"
#include "src/services/settings_manager.h"
#include "src/socle/game_info.h"
#include "src/systems/contracts/map_node.h"
#include "src/ui/credits_data.h"
#include "src/ui/loading_screen.h"
#include "src/ui/phone_menu_theme.h"
#include "src/ui/profile_screen.h"
#include "src/ui/teleport_fade.h"

namespace game {

namespace ui = engine::ui;
using engine::input::Input;
using engine::input::InputEvent;
using engine::io::Json;

namespace {

// Over the whole screen: dark on the navigation side, lighter toward the other, so that the
// paused game shows through beside the pages.
class MenuShade : public ui::Control {
public:
    // Covers the whole screen but ignores the mouse, so clicks go to the controls and not to the
    // shade.
    MenuShade() : Control("Ombre") {
        set_full_rect();
        set_mouse_filter(ui::MouseFilter::ignore);
    }

protected:
    void draw(ui::Canvas& canvas, float opacity) override {
        const ui::Rect& r = rect();
        // Corners run clockwise from the top left, and the colours follow the same order: 0 and 3
        // (left) are dark, 1 and 2 (right) are light. Both triangles share the diagonal 0-2, so
        // the gradient stays purely horizontal. The alphas scale with the opacity: at 0.5 they
        // become 0.44 and 0.15.
        const glm::vec2 points[4] = {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
        const uint32_t dark = ui::Color{0.02f, 0.03f, 0.04f, 0.88f * opacity}.rgba();
        const uint32_t light = ui::Color{0.02f, 0.03f, 0.04f, 0.30f * opacity}.rgba();
        const uint32_t colours[4] = {dark, light, light, dark};
        const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
        canvas.triangles(points, colours, indices);
    }
};

// A thin line under the page title.
class Separator : public ui::Control {
public:
    Separator() : Control("Separateur") {
        // Two units of height are reserved but draw() fills only the first, which leaves a unit of
        // space under the line.
        set_custom_minimum_size({0, 2});
        set_mouse_filter(ui::MouseFilter::ignore);
    }

protected:
    void draw(ui::Canvas& canvas, float opacity) override {
        canvas.rect({rect().x, rect().y, rect().width, 1}, {.fill = {1, 1, 1, 0.18f * opacity}});
    }
};

bool is_gamepad_button(const InputEvent& e) { return e.kind == engine::input::EventKind::joy_button; }

}  // namespace

PauseMenu::PauseMenu() : UiLayer(NODE_NAME, DRAW_ORDER), handheld_(engine::os::Machine::is_mobile()) {
    register_as(NODE_NAME);
    // The menu pauses the tree while it is open. Its own _process must keep running then, for the
    // game page's tick, the teleport cover and the save on quitting.
    set_process_mode(engine::ProcessMode::always);
    add_to_group(AutosaveTarget::GROUP);
    add_to_group(TeleportMenu::GROUP);
    // Created here and not in build(), because _process updates the cover every frame, even if the
    // menu has never been opened. Being the first child, it has to be moved behind the root's
    // later insertion by build().
    fade_ = emplace_child<TeleportFade>();
    set_theme(MenuTheme::theme());
    now_ms_ = [] { return engine::os::Clock::msec_since_launch(); };
}

// The handler's lambda holds a raw `this`, so it must not outlive the menu. After _exit_tree the
// id is already 0; this call covers a menu destroyed while still registered.
PauseMenu::~PauseMenu() { engine::ui::UiInput::remove_handler(input_handler_); }

void PauseMenu::_enter_tree() {
    UiLayer::_enter_tree();
    // Done before the handler is added, since menu_input looks the actions up by name.
    ensure_input_actions();
    if (SettingsManager* s = SettingsManager::instance()) {
        s->settings_changed.connect(this, [this] {
            // A closed menu can skip this: open() refreshes every page before showing one.
            if (is_open_) refresh_pages();
        });
    }
    input_handler_ = engine::ui::UiInput::add_input_handler([this](const InputEvent& e) { return menu_input(e); });
    set_process(true);
}

void PauseMenu::_exit_tree() {
    engine::ui::UiInput::remove_handler(input_handler_);
    input_handler_ = 0;
    UiLayer::_exit_tree();
}

void PauseMenu::_process(double delta) {
    game_page_.tick();
    fade_->update(delta, landing_, tree() ? MapNode::of(*tree()).get() : nullptr);
    // The window asked to close (or the program to end): the game in progress is saved first.
    if (tree() && tree()->quit_requested() && !quit_saved_) {
        // Set whether or not a save follows, so a quit request that lasts several frames is
        // handled once. No save is made before the session has started, when there is no game in
        // progress to keep.
        quit_saved_ = true;
        if (session_started_ && saves_enabled()) save_now();
    }
}

// ---------------------------------------------------------------- statics

std::string PauseMenu::key_name(std::string_view action) {
    const std::string name = KeyBindings::action_key_name(action);
    static constexpr std::pair<std::string_view, std::string_view> FRENCH[] = {
        {"Space", "Espace"}, {"Shift", "Maj"},  {"Escape", "Échap"}, {"Enter", "Entrée"},
        {"Up", "Haut"},      {"Down", "Bas"},   {"Left", "Gauche"},  {"Right", "Droite"}};
    for (const auto& [en, fr] : FRENCH) {
        if (name == en) return std::string(fr);
    }
    return name.empty() ? std::string(UNASSIGNED) : name;
}

std::string PauseMenu::hour_text(double hour) {
    if (!std::isfinite(hour)) hour = 0.0;
    const long long minutes = std::llround(hour * 60.0);
    const long long day = 24 * 60;
    const long long in_day = ((minutes % day) + day) % day;
    return engine::format("%d h %02d", static_cast<int>(in_day / 60), static_cast<int>(in_day % 60));
}

// Only x and z are passed on; the height plays no part in the distance.
std::string PauseMenu::nearest_place(glm::dvec3 pos) { return TeleportLocationsData::nearest_place({pos.x, pos.z}); }

void PauseMenu::ensure_input_actions() { SettingsManager::ensure_input_actions(); }

// ---------------------------------------------------------------- building

void PauseMenu::build() {
    // root_ doubles as the "already built" mark that is_built(), show_page() and the refreshes
    // test.
    if (root_) return;
    auto* root = emplace_child<ui::Control>("Root");
    root->set_full_rect();
    root->set_mouse_filter(ui::MouseFilter::stop);
    root_ = root;
    root->emplace_child<MenuShade>();
    auto* columns = root->emplace_child<ui::BoxContainer>(false, "Colonnes");
    columns->set_full_rect();
    columns->set_offsets(0, 0, 0, 0);

    // The navigation column.
    auto* nav_panel = columns->emplace_child<ui::PanelContainer>("Navigation");
    nav_panel->set_theme_type_variation("NavPanel");
    nav_panel->set_custom_minimum_size({300, 0});
    auto* nav = nav_panel->emplace_child<ui::BoxContainer>(true, "Colonne");
    auto* name = nav->emplace_child<ui::Label>(GameInfo::display_name(), "Titre");
    name->set_uppercase(true);
    name->set_theme_type_variation("TitleLabel");
    auto* city = nav->emplace_child<ui::Label>("Nantes", "Ville");
    city->set_theme_type_variation("SectionLabel");
    auto* gap = nav->emplace_child<ui::Control>("Ecart");
    gap->set_custom_minimum_size({0, 24});
    gap->set_mouse_filter(ui::MouseFilter::ignore);
    // One group for all the navigation buttons, so that a single one stays pressed: the page on
    // show.
    nav_group_ = std::make_shared<ui::ButtonGroup>();
    for (const PageInfo& p : PAGES) {
        auto* b = nav->emplace_child<ui::Button>(std::string(p.label), "Nav_" + std::string(p.id));
        b->set_theme_type_variation("NavButton");
        b->set_align(ui::TextAlign::left);
        b->set_button_group(nav_group_);
        // The lambda needs its own string, as it is called long after the loop has ended.
        const std::string id(p.id);
        b->pressed.connect(this, [this, id] { show_page(id); });
        nav_[id] = b;
    }
    auto* spacer = nav->emplace_child<ui::Control>("Espace");
    spacer->set_v_size_flags(ui::SIZE_EXPAND_FILL);
    spacer->set_mouse_filter(ui::MouseFilter::ignore);
    auto* hint = nav->emplace_child<ui::Label>("Échap : fermer\nT : lieux", "Aide");
    hint->set_theme_type_variation("MutedLabel");

    // The content panel.
    auto* content = columns->emplace_child<ui::PanelContainer>("Contenu");
    content->set_theme_type_variation("MenuPanel");
    content->set_h_size_flags(ui::SIZE_EXPAND_FILL);
    content_ = content;
    auto* column = content->emplace_child<ui::BoxContainer>(true, "Colonne");
    title_ = column->emplace_child<ui::Label>("", "TitrePage");
    title_->set_theme_type_variation("HeaderLabel");
    column->emplace_child<Separator>();
    // Each page is a hidden scroll area holding a "Body" column. The page builders fill the body,
    // while show_page only switches the scroll areas' visibility.
    for (const PageInfo& p : PAGES) {
        auto* scroll = column->emplace_child<ui::ScrollContainer>("Page_" + std::string(p.id));
        scroll->set_v_size_flags(ui::SIZE_EXPAND_FILL);
        scroll->set_visible(false);
        auto* body = scroll->emplace_child<ui::BoxContainer>(true, "Body");
        body->set_h_size_flags(ui::SIZE_EXPAND_FILL);
        pages_[std::string(p.id)] = scroll;
    }
    status_ = column->emplace_child<ui::Label>("", "Statut");
    status_->set_theme_type_variation("MutedLabel");
    status_->set_wrap(true);

    move_child(fade_, child_count() - 1);  // the cover stays over the menu

    // These ids must exist in PAGES, because page_body() returns null for an unknown id and its
    // result is dereferenced here. The builders come last, once the title, the status line and all
    // the bodies exist.
    game_page_.build(*this, *page_body("jeu"));
    places_page_.build(*this, *page_body("lieux"));
    build_options(*page_body("options"));
    test_page_.build(*this, *page_body("test"));
    commands_page_.build(*this, *page_body("aide"));
    CreditsPage::build(*this, *page_body("credits"));
}

// The cast is unchecked: it relies on build() having made every "Body" a BoxContainer.
ui::BoxContainer* PauseMenu::page_body(std::string_view id) const {
    const auto it = pages_.find(id);
    return it == pages_.end() ? nullptr : static_cast<ui::BoxContainer*>(it->second->find_child("Body"));
}

ui::Button* PauseMenu::nav_button(std::string_view id) const {
    const auto it = nav_.find(id);
    return it == nav_.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- opening and closing

bool PauseMenu::test_mode() const {
    const SettingsManager* s = SettingsManager::instance();
    return s && s->test_mode;
}

void PauseMenu::open(const std::string& page) {
    build();
    // Only the change from closed to open pauses the game and frees the mouse. Calling open() on
    // an open menu just refreshes it and changes page.
    if (!is_open_) {
        is_open_ = true;
        root_->set_visible(true);
        if (tree()) tree()->set_pause(true);
        Input::set_mouse_mode(engine::input::MouseMode::visible);
    }
    // Must come before show_page(), which reads the visibility of the "test" button that this
    // refresh sets.
    refresh_pages();
    show_page(page);
    if (tree()) {
        // The focus waits until the current call is over. Without a tree there is no queue to
        // defer to, so it is taken at once.
        tree()->call_deferred(this, [this] { focus_first_control(); });
    } else {
        focus_first_control();
    }
}

void PauseMenu::refresh_pages() {
    if (!root_) return;
    if (ui::Button* test = nav_button("test")) test->set_visible(test_mode());
    places_page_.refresh();
    game_page_.refresh();
    _refresh_options();
    test_page_.refresh();
    commands_page_.refresh();
}

void PauseMenu::focus_first_control() {
    const auto it = pages_.find(current_page_);
    // The menu may have been closed between the deferred request and this call, so the state is
    // checked again.
    if (!is_open_ || it == pages_.end()) return;
    if (ui::Control* first = ui::Focus::first_focusable(it->second)) first->grab_focus();
}

// Falls back to "jeu" when the id is unknown or its navigation button is hidden: show_page("test")
// with test mode off shows the game page. In welcome mode that page bears WELCOME_TITLE instead of
// its label. Changing page also clears the status line, so a message does not follow the player to
// another page.
void PauseMenu::show_page(std::string_view page) {
    if (!root_) return;
    std::string id(page);
    ui::Button* nav = nav_button(id);
    if (!nav || !nav->is_visible()) id = "jeu";
    current_page_ = id;
    for (auto& [pid, scroll] : pages_) scroll->set_visible(pid == id);
    // Set without a signal, since the button's `pressed` leads back to this method.
    nav_button(id)->set_pressed_no_signal(true);
    std::string_view title = "Jeu";
    for (const PageInfo& p : PAGES) {
        if (p.id == id) title = p.label;
    }
    title_->set_text(std::string(id == "jeu" && welcome_ ? WELCOME_TITLE : title));
    _set_status("");
}

// Closing from welcome mode is what starts the session, so from then on a quit request can save. A
// key capture still waiting is dropped, or the next key pressed in play would be bound. `closed`
// goes out last, when the tree runs again and is_open() is already false, so listeners see the
// final state.
void PauseMenu::close() {
    if (!is_open_) return;
    if (welcome_) {
        welcome_ = false;
        welcome_data_ = Json::object();
        session_started_ = true;
    }
    if (!remap_action_.empty()) _cancel_remap();
    is_open_ = false;
    root_->set_visible(false);
    if (tree()) tree()->set_pause(false);
    Input::set_mouse_mode(engine::input::MouseMode::captured);
    closed.emit();
}

void PauseMenu::_set_status(std::string text) {
    if (!status_) return;
    // The text is copied before being moved into the label, so status() can return it later.
    status_text_ = text;
    status_->set_text(std::move(text));
}

// ---------------------------------------------------------------- input

bool PauseMenu::menu_input(const InputEvent& e) {
    if (LoadingScreen::active()) return false;
    if (ProfileScreen::active()) return false;
    if (const auto* chooser = dynamic_cast<const engine::CanvasItem*>(_profile_screen()); chooser && chooser->is_visible()) {
        return false;
    }
    const engine::input::InputMap& map = Input::map();
    if (!remap_action_.empty()) {
        // Mouse and pad events reach the page: another key button moves the capture there.
        if (e.kind != engine::input::EventKind::key || !e.pressed || e.echo) return false;
        // Escape gives up the capture and leaves the binding as it was; any other key is bound.
        // Both end the capture and consume the event, so the key does not also act as "pause" or
        // "open_places".
        if (SettingsManager::key_code_of(e) != engine::input::KEY_ESCAPE) {
            if (SettingsManager* s = SettingsManager::instance()) s->remap_action(remap_action_, e);
        }
        _cancel_remap();
        return true;
    }
    const bool pause = map.event_is_action_pressed(e, "pause");
    const bool places = map.event_is_action_pressed(e, "open_places");
    // With the menu closed, only the two opening actions are taken; every other event is left to
    // the game.
    if (!is_open_) {
        if (pause) {
            open("jeu");
        } else if (places) {
            open("lieux");
        } else {
            return false;
        }
        return true;
    }
    // The places key works as a switch, but only on its own page. In welcome mode it cannot close
    // the menu.
    if (places && current_page_ == "lieux" && !welcome_) {
        close();
        return true;
    }
    const bool cancel = map.event_is_action_pressed(e, "ui_cancel");
    if (!cancel && !pause) return places;  // "open_places" elsewhere does nothing, and goes no further
    ui::Control* f = ui::Focus::owner();
    // A pad's cancel button works in two steps: from inside a page it moves the focus to that
    // page's navigation button, and pressed again there it closes the menu. A button that is also
    // bound to "pause" skips the first step.
    if (is_gamepad_button(e) && !pause && f && content_ && content_->is_ancestor_of(f)) {
        if (ui::Button* nav = nav_button(current_page_)) nav->grab_focus();
        return true;
    }
    // In welcome mode the event is still consumed, but the menu stays: the player has to choose on
    // the page.
    if (!welcome_) close();
    return true;
}

// The chooser is looked up as a sibling, by name, at each call, so no pointer to it is kept. Null
// when the menu has no parent.
engine::Node* PauseMenu::_profile_screen() const {
    return parent() ? parent()->find_child("ProfileScreen") : nullptr;
}

// ---------------------------------------------------------------- row makers

std::unique_ptr<ui::Label> PauseMenu::_label(std::string text, std::string style) {
    auto l = std::make_unique<ui::Label>(std::move(text));
    if (!style.empty()) l->set_theme_type_variation(std::move(style));
    return l;
}

std::unique_ptr<ui::Button> PauseMenu::_button(std::string text, std::function<void()> action, float min_width) {
    auto b = std::make_unique<ui::Button>(std::move(text));
    b->set_custom_minimum_size({min_width, 0});
    if (action) b->pressed.connect(this, std::move(action));
    return b;
}

void PauseMenu::_section(engine::Node* parent, std::string title) {
    // The gap separates a section from what precedes it, so the first one in an empty parent
    // starts at the top.
    if (parent->child_count() > 0) {
        auto* gap = parent->emplace_child<ui::Control>("Ecart");
        gap->set_custom_minimum_size({0, 14});
        gap->set_mouse_filter(ui::MouseFilter::ignore);
    }
    auto* l = parent->emplace_child<ui::Label>(std::move(title), "Section");
    l->set_uppercase(true);
    l->set_theme_type_variation("SectionLabel");
}

ui::BoxContainer* PauseMenu::_row(engine::Node* parent, std::string title, std::unique_ptr<ui::Control> control) {
    auto* row = parent->emplace_child<ui::BoxContainer>(false, "Rangee");
    auto* l = row->emplace_child<ui::Label>(std::move(title), "Titre");
    l->set_wrap(true);
    l->set_h_size_flags(ui::SIZE_EXPAND_FILL);
    // Title and control both expand. The ratio gives the control the larger share of the width,
    // and the title wraps in what is left.
    control->set_h_size_flags(ui::SIZE_EXPAND_FILL);
    control->set_stretch_ratio(1.5f);
    row->add_child(std::move(control));
    return row;
}

// Builds one button per [label, value] pair, in a group of their own so that one choice replaces
// another. Entries that are not arrays of at least two elements are skipped, and a label that is
// not a string is shown as its JSON text. The value is kept twice: in the "value" meta, where
// _select_segment finds it, and in the lambda that hands it to on_choice.
std::unique_ptr<ui::BoxContainer> PauseMenu::_segmented(const Json& values, std::function<void(const Json&)> on_choice) {
    auto box = std::make_unique<ui::BoxContainer>(false, "Segments");
    auto group = std::make_shared<ui::ButtonGroup>();
    if (values.is_array()) {
        for (const Json& pair : values) {
            if (!pair.is_array() || pair.size() < 2) continue;
            auto* b = box->emplace_child<ui::Button>(pair[0].is_string() ? pair[0].get<std::string>() : pair[0].dump());
            b->set_h_size_flags(ui::SIZE_EXPAND_FILL);
            b->set_button_group(group);
            b->set_meta("value", pair[1]);
            const Json value = pair[1];
            if (on_choice) b->pressed.connect(this, [on_choice, value] { on_choice(value); });
        }
    }
    return box;
}

void PauseMenu::_select_segment(ui::BoxContainer* box, const Json& value) {
    if (!box) return;
    const auto same = [](const Json& a, const Json& b) {
        // Numbers of different JSON types, or floats, are compared with a tolerance, so 1 matches
        // 1.0 and 0.7 matches 0.70000001. Everything else, including two integers of the same
        // type, must be exactly equal.
        if (a.is_number() && b.is_number() && (a.type() != b.type() || a.is_number_float())) {
            return std::fabs(a.get<double>() - b.get<double>()) < 1e-6;
        }
        return a == b;
    };
    for (size_t i = 0; i < box->child_count(); ++i) {
        auto* b = dynamic_cast<ui::Button*>(box->child(i));
        if (!b) continue;
        const bool on = same(b->get_meta("value"), value);
        if (on) {
            b->set_pressed_no_signal(true);
        } else {
            b->set_pressed_no_signal(false);  // none stays pressed when none matches
        }
    }
}

std::unique_ptr<ui::Button> PauseMenu::_toggle(std::function<void(bool)> on_toggled) {
    auto b = std::make_unique<ui::Button>("Non");
    b->set_toggle_mode(true);
    ui::Button* self = b.get();
    // The button carries its state as text too. This handler covers a press by the player;
    // _set_toggle writes the text itself, because setting the state without a signal does not run
    // it.
    b->toggled.connect(this, [self, on_toggled](bool on) {
        self->set_text(on ? "Oui" : "Non");
        if (on_toggled) on_toggled(on);
    });
    return b;
}

void PauseMenu::_set_toggle(ui::Button* button, bool on) {
    if (!button) return;
    button->set_pressed_no_signal(on);
    button->set_text(on ? "Oui" : "Non");
}

std::unique_ptr<ui::Slider> PauseMenu::_slider(double min, double max, double step, std::function<void(double)> on_changed) {
    auto s = std::make_unique<ui::Slider>();
    // The range is set before the callback is connected, so an adjustment of the value here cannot
    // be taken for a change by the player.
    s->set_range(min, max, step);
    if (on_changed) s->value_changed.connect(this, std::move(on_changed));
    return s;
}

// Returns the label beside the slider, empty at first; the caller keeps it and writes the
// formatted value at each refresh.
ui::Label* PauseMenu::_slider_row(engine::Node* parent, std::string title, std::unique_ptr<ui::Slider> slider) {
    auto holder = std::make_unique<ui::BoxContainer>(false, "Curseur");
    slider->set_h_size_flags(ui::SIZE_EXPAND_FILL);
    holder->add_child(std::move(slider));
    auto* value = holder->emplace_child<ui::Label>("", "Valeur");
    value->set_theme_type_variation("MutedLabel");
    value->set_custom_minimum_size({64, 0});
    _row(parent, std::move(title), std::move(holder));
    return value;
}

}  // namespace game
