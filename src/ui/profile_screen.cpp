/*
 * Lets the player choose a profile or create one, while the game is paused behind it.
 * `open_choice()` loads the store, builds the widgets once and enters one of three modes: list,
 * creation or code. The buttons and fields lead to `try_choose()` or `try_create()`, which return
 * an error text, or an empty one after `finish()` has saved the choice, closed the screen and
 * emitted `chosen`. `data_` is the copy of the store they all work on, and it is written back only
 * in `finish()`.
 */
#include "src/ui/profile_screen.h"

#include <algorithm>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/focus.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/texture_rect.h"
#include "engine/ui/ui_input.h"
#include "engine/io/image.h"
#include "engine/os/folders.h"
#include "engine/ui/canvas.h"
#include "src/profiles/content_policy.h"
#include "src/profiles/player_profiles.h"
#include "src/profiles/save_game.h"
#include "src/socle/affiches.h"
#include "src/ui/loading_posters.h"
#include "src/ui/pad_keyboard.h"
#include "src/ui/phone_menu_theme.h"

namespace game {

namespace ui = engine::ui;
using engine::input::Input;
using engine::input::InputEvent;
using engine::io::Json;

namespace {

// Ends the node name of the card that adds a player, "Profil_nouveau", beside the "Profil_" plus
// id of the stored ones.
constexpr std::string_view NEW_CARD = "nouveau";
constexpr glm::vec2 CARD_SIZE = {300, 200};
constexpr glm::vec2 TYPE_CARD_SIZE = {340, 150};
constexpr glm::vec2 ACTION_SIZE = {260, 64};
constexpr float PANEL_WIDTH = 1100;

// A poster drawn at random (else the game's start image), covering the screen: its pixels are
// read when the screen is built and go to the canvas at the first drawing.
class Backdrop : public ui::TextureRect {
public:
    Backdrop() : TextureRect("Affiche") {
        set_full_rect();
        set_mouse_filter(ui::MouseFilter::ignore);
        std::optional<engine::io::Image> image;
        const Json entry = Affiches::au_hasard(Json::object(), "", nullptr);
        if (entry.is_object() && !entry.empty()) image = Affiches::texture(entry);
        // Only four-channel pixels are kept: a poster of another format is dropped for the start
        // image just like a missing one.
        if (!image || image->channels != 4) {
            image = engine::io::read_png(engine::os::Folders::data_dir() / LoadingPosters::FALLBACK_IMAGE,
                                         ProfileScreen::NODE_NAME, 4);
        }
        // If the start image fails too, `pixels_` stays empty and no image is ever added to the
        // canvas.
        if (image && image->channels == 4) pixels_ = std::move(*image);
    }
    ~Backdrop() override {
        // The canvas holds the uploaded image, so it is given back here. `canvas_` is a bare
        // pointer: the canvas must still exist when a backdrop that has been drawn is destroyed.
        if (image_ != 0 && canvas_) canvas_->remove_image(image_);
    }
    [[nodiscard]] bool has_picture() const { return pixels_.width > 0; }

protected:
    void draw(ui::Canvas& canvas, float opacity) override {
        // Runs once. The upload needs a canvas, which the constructor does not have.
        if (image_ == 0 && !pixels_.bytes.empty()) {
            image_ = canvas.add_image(pixels_.width, pixels_.height, pixels_.bytes);
            canvas_ = &canvas;
            // Frees the pixels once uploaded; width and height stay, so `has_picture()` keeps its
            // answer.
            pixels_.bytes.clear();
            set_image(image_, pixels_.width, pixels_.height);
        }
        TextureRect::draw(canvas, opacity);
    }

private:
    engine::io::Image pixels_;
    ui::ImageId image_ = 0;
    ui::Canvas* canvas_ = nullptr;
};

// The dark veil over the whole screen.
class Shade : public ui::Control {
public:
    Shade() : Control("Voile") {
        set_full_rect();
        set_mouse_filter(ui::MouseFilter::ignore);
    }

protected:
    void draw(ui::Canvas& canvas, float opacity) override {
        // Multiplied by the opacity, so that the veil fades together with what is drawn around it.
        canvas.rect(rect(), {.fill = {0.02f, 0.03f, 0.04f, ProfileScreen::SHADE * opacity}});
    }
};

// Makes both code fields alike: hidden digits, the length of a code at most, and a number keyboard
// where one is shown.
ui::LineEdit* add_code_field(ui::BoxContainer* box, const char* name) {
    auto* f = box->emplace_child<ui::LineEdit>(name);
    f->set_secret(true);
    f->set_max_length(static_cast<int>(PlayerProfiles::CODE_LENGTH));
    f->set_placeholder("Code à 4 chiffres");
    f->set_keyboard_kind(ui::KeyboardKind::number);
    return f;
}

}  // namespace

ProfileScreen::ProfileScreen()
    : UiLayer(NODE_NAME, DRAW_ORDER), profiles_path(PlayerProfiles::store_path()), legacy_path(SaveGame::PATH) {
    register_as(NODE_NAME);
    // The screen pauses the tree when it opens, so it must go on processing during the pause.
    set_process_mode(engine::ProcessMode::always);
    set_theme(MenuTheme::theme());
    set_visible(false);
}

ProfileScreen::~ProfileScreen() {
    // `active_` follows `is_open_`; it is lowered here as well, for a screen destroyed without
    // `close()`.
    if (is_open_) active_ = false;
}

void ProfileScreen::_enter_tree() {
    UiLayer::_enter_tree();
    // The handler holds a bare `this`; `_exit_tree()` removes it.
    input_handler_ = ui::UiInput::add_input_handler([this](const InputEvent& e) { return screen_input(e); });
    set_process(true);
}

// Keeps 20 px free on each side when the window is narrow: 1920 px wide gives min(1100, 1880) =
// 1100, 800 px gives 760. A width of 0 means that no layout has been made yet.
void ProfileScreen::_process(double /*delta*/) {
    // The panel follows the window's width (the layer's size of the last layout).
    if (is_open_ && panel_ && size().x > 0) panel_->set_custom_minimum_size({std::min(PANEL_WIDTH, size().x - 40), 0});
}

void ProfileScreen::_exit_tree() {
    ui::UiInput::remove_handler(input_handler_);
    input_handler_ = 0;
    if (is_open_) active_ = false;
    UiLayer::_exit_tree();
}

// ---------------------------------------------------------------- building

void ProfileScreen::build() {
    // The widgets are made at the first opening and used again afterwards. Until then their
    // pointers are null, which is why `title()`, `error()` and the card lookups test them.
    if (root_) return;
    auto* root = emplace_child<ui::Control>("Root");
    root->set_full_rect();
    // Stops the mouse from reaching what lies behind, while the picture and the veil let it
    // through to the panel.
    root->set_mouse_filter(ui::MouseFilter::stop);
    root_ = root;
    root->emplace_child<Backdrop>();
    root->emplace_child<Shade>();
    auto* scroll = root->emplace_child<ui::ScrollContainer>("Defilement");
    scroll->set_full_rect();
    auto* centre = scroll->emplace_child<ui::BoxContainer>(false, "Centre");
    centre->set_h_size_flags(ui::SIZE_EXPAND_FILL);
    // This empty control and "Droite" both expand and share the spare width equally, which keeps
    // the panel in the centre.
    auto* left = centre->emplace_child<ui::Control>("Gauche");
    left->set_h_size_flags(ui::SIZE_EXPAND_FILL);
    left->set_mouse_filter(ui::MouseFilter::ignore);
    auto* panel = centre->emplace_child<ui::PanelContainer>("Panneau");
    panel_ = panel;
    panel->set_theme_type_variation("MenuPanel");
    panel->set_custom_minimum_size({PANEL_WIDTH, 0});
    auto* right = centre->emplace_child<ui::Control>("Droite");
    right->set_h_size_flags(ui::SIZE_EXPAND_FILL);
    right->set_mouse_filter(ui::MouseFilter::ignore);
    auto* column = panel->emplace_child<ui::BoxContainer>(true, "Colonne");

    title_ = column->emplace_child<ui::Label>(std::string(TITLE), "Titre");
    title_->set_theme_type_variation("TitleLabel");
    title_->set_align(ui::TextAlign::centre);
    list_ = column->emplace_child<ui::FlowContainer>("Profils");

    form_ = column->emplace_child<ui::BoxContainer>(true, "Creation");
    form_->emplace_child<ui::Label>("Ton prénom", "TitrePrenom")->set_theme_type_variation("SectionLabel");
    name_ = form_->emplace_child<ui::LineEdit>("Prenom");
    name_->set_placeholder("Prénom");
    name_->set_max_length(static_cast<int>(PlayerProfiles::MAX_NAME));
    // Submitting a field does the same as pressing the OK button.
    name_->text_submitted.connect(this, [this](const std::string&) { _on_ok(); });
    form_->emplace_child<ui::Label>("Ta façon de jouer", "TitreType")->set_theme_type_variation("SectionLabel");
    auto* types = form_->emplace_child<ui::FlowContainer>("Types");
    // The group ties the type cards together, so that pressing one releases the others.
    type_group_ = std::make_shared<ui::ButtonGroup>();
    // TYPES, LABELS and DESCRIPTIONS are read with the same index, so they must keep the same
    // order and length.
    for (size_t i = 0; i < PlayerProfiles::TYPES.size(); ++i) {
        const std::string type(PlayerProfiles::TYPES[i]);
        auto* card = types->emplace_child<ui::Button>(
            engine::format("%s\n%s", std::string(PlayerProfiles::LABELS[i]).c_str(),
                           std::string(PlayerProfiles::DESCRIPTIONS[i]).c_str()),
            "Type_" + type);
        card->set_theme_type_variation("CardButton");
        card->set_custom_minimum_size(TYPE_CARD_SIZE);
        card->set_button_group(type_group_);
        // `type` is captured by value, since the loop's string is gone when the card is pressed.
        card->pressed.connect(this, [this, type] { choose_type(type); });
        type_cards_[type] = card;
    }

    // Serves two modes: the creation form, for types that need a code, and the prompt for an
    // existing profile.
    code_box_ = column->emplace_child<ui::BoxContainer>(true, "Code");
    code_label_ = code_box_->emplace_child<ui::Label>(std::string(CODE_LABEL), "TitreCode");
    code_label_->set_theme_type_variation("SectionLabel");
    code_label_->set_wrap(true);
    code_ = add_code_field(code_box_, "CodeParental");
    confirm_ = add_code_field(code_box_, "Confirmation");
    confirm_->set_placeholder("Le même code, encore une fois");
    code_->text_submitted.connect(this, [this](const std::string&) { _on_ok(); });
    confirm_->text_submitted.connect(this, [this](const std::string&) { _on_ok(); });

    pad_keyboard_ = column->emplace_child<PadKeyboard>();

    error_ = column->emplace_child<ui::Label>("", "Erreur");
    error_->set_theme_type_variation("ErrorLabel");
    error_->set_wrap(true);
    auto* actions = column->emplace_child<ui::BoxContainer>(false, "Actions");
    ok_ = actions->emplace_child<ui::Button>("C'est parti !", "OK");
    ok_->set_custom_minimum_size(ACTION_SIZE);
    ok_->pressed.connect(this, [this] { _on_ok(); });
    back_ = actions->emplace_child<ui::Button>("Retour", "Retour");
    back_->set_custom_minimum_size(ACTION_SIZE);
    back_->pressed.connect(this, [this] { _on_back(); });
}

// ---------------------------------------------------------------- opening and closing

void ProfileScreen::open_choice(bool allow_cancel) {
    data_ = PlayerProfiles::load_data(profiles_path);
    // Set before a mode is shown, because `set_mode()` reads it to decide whether the list offers
    // "Annuler".
    can_cancel_ = allow_cancel;
    build();
    is_open_ = true;
    active_ = true;
    set_visible(true);
    // Undone in `close()`, together with the mouse mode set below.
    if (tree()) tree()->set_pause(true);
    Input::set_mouse_mode(engine::input::MouseMode::visible);
    // With nothing to choose from, the player goes straight to creation.
    if (has_profiles()) {
        show_list();
    } else {
        show_creation();
    }
}

void ProfileScreen::close() {
    // Without this test, closing a screen that is not open would lift a pause set by something
    // else and capture the mouse.
    if (!is_open_) return;
    is_open_ = false;
    active_ = false;
    if (pad_keyboard_) pad_keyboard_->close(false);
    set_visible(false);
    ui::VirtualKeyboard::dismiss();
    if (tree()) tree()->set_pause(false);
    Input::set_mouse_mode(engine::input::MouseMode::captured);
}

bool ProfileScreen::has_profiles() const {
    // A missing key, a value that is not an array and an empty array all count as no profiles.
    return data_.contains("profils") && data_["profils"].is_array() && !data_["profils"].empty();
}

// ---------------------------------------------------------------- modes

void ProfileScreen::set_mode(Mode mode) {
    mode_ = mode;
    // The widgets are used without a test from here on, so `build()` must have run.
    pad_keyboard_->close(false);
    set_error("");
    list_->set_visible(mode == Mode::list);
    form_->set_visible(mode == Mode::creation);
    // In the other modes the caller settles the code box after this call: `choose_type()` for
    // creation, `show_code_prompt()` for the code.
    if (mode == Mode::list) code_box_->set_visible(false);
    const bool profiles = has_profiles();
    ok_->set_visible(mode != Mode::list);
    switch (mode) {
    case Mode::list:
        back_->set_text("Annuler");
        // The list is the first step, so its back button means leaving and is there only if
        // leaving is allowed.
        back_->set_visible(can_cancel_);
        break;
    case Mode::creation:
        back_->set_text("Retour");
        // On a first start there is no list to go back to, so the button is hidden.
        back_->set_visible(profiles);
        break;
    case Mode::code:
        back_->set_text("Retour");
        back_->set_visible(true);
        break;
    }
}

void ProfileScreen::show_list() {
    // Forgets the profile waiting for a code; the cards are then made anew from `data_`.
    code_for_.clear();
    while (list_->child_count() > 0) list_->remove_child(list_->child(list_->child_count() - 1));
    ui::Button* focus = nullptr;
    const std::string active_id = data_.value("actif", std::string());
    for (const Json& p : data_["profils"]) {
        // An entry that is not an object gets no card; the rest of the list still shows.
        if (!p.is_object()) continue;
        const std::string id = p.value("id", std::string());
        auto* card = list_->emplace_child<ui::Button>(
            engine::format("%s\n%s", p.value("prenom", std::string()).c_str(),
                           std::string(PlayerProfiles::label(p.value("type", std::string()))).c_str()),
            "Profil_" + id);
        card->set_theme_type_variation("CardButton");
        card->set_custom_minimum_size(CARD_SIZE);
        card->pressed.connect(this, [this, id] { _on_profile(id); });
        // The first card gets the focus unless the active profile turns up. With a, b, c and b
        // active, focus goes a, then b, and c leaves it alone. With no card at all, the one for a
        // new player takes it.
        if (!focus || id == active_id) focus = id == active_id || !focus ? card : focus;
    }
    auto* add = list_->emplace_child<ui::Button>("+\nNouveau joueur", "Profil_" + std::string(NEW_CARD));
    add->set_theme_type_variation("CardButton");
    add->set_custom_minimum_size(CARD_SIZE);
    add->pressed.connect(this, [this] { show_creation(); });
    title_->set_text(std::string(TITLE));
    set_mode(Mode::list);
    (focus ? focus : add)->grab_focus();
}

void ProfileScreen::show_creation() {
    code_for_.clear();
    title_->set_text(std::string(has_profiles() ? NEW_TITLE : TITLE));
    name_->set_text("");
    set_mode(Mode::creation);
    // Comes after `set_mode()`, which leaves the code box as it was. Choosing the first type also
    // means that `type_` is set even if the player presses no card.
    choose_type(PlayerProfiles::TYPES[0]);
    name_->grab_focus();
}

void ProfileScreen::show_code_prompt(const Json& profile) {
    // Remembered for `_on_ok()`, which passes it to `try_choose()` with the digits typed.
    code_for_ = profile.value("id", std::string());
    title_->set_text(engine::format(std::string(CODE_TITLE).c_str(), profile.value("prenom", std::string()).c_str()));
    set_mode(Mode::code);
    code_box_->set_visible(true);
    code_label_->set_text(std::string(CODE_LABEL));
    code_->set_text("");
    // The code already exists here, so it is checked against the store and needs no second entry.
    confirm_->set_visible(false);
    code_->grab_focus();
}

void ProfileScreen::choose_type(std::string_view type) {
    type_ = std::string(type);
    // Without a signal, because a card's `pressed` itself calls this method.
    if (ui::Button* card = type_card(type)) card->set_pressed_no_signal(true);
    const bool code_set = PlayerProfiles::has_code(data_);
    code_box_->set_visible(PlayerProfiles::needs_code(type));
    // Digits typed for one type do not carry over to another.
    code_->set_text("");
    confirm_->set_text("");
    // The second field serves only to set the very first code; once the store has one, a single
    // entry is compared with it.
    confirm_->set_visible(!code_set);
    code_label_->set_text(std::string(code_set ? CODE_LABEL : NEW_CODE_LABEL));
}

void ProfileScreen::set_error(std::string_view text) { error_->set_text(std::string(text)); }

std::string ProfileScreen::title() const { return title_ ? title_->text() : std::string(); }
std::string ProfileScreen::error() const { return error_ ? error_->text() : std::string(); }

ui::Button* ProfileScreen::profile_card(std::string_view id) const {
    // Relies on the node names given in `show_list()`; an id without a card gives null.
    return list_ ? dynamic_cast<ui::Button*>(list_->find_child("Profil_" + std::string(id))) : nullptr;
}

ui::Button* ProfileScreen::type_card(std::string_view type) const {
    const auto it = type_cards_.find(type);
    return it == type_cards_.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- choosing

std::string ProfileScreen::try_create(std::string_view prenom, std::string_view type, std::string_view code,
                                      std::string_view confirm) {
    // The name is tested after cleaning, so one that cleaning leaves empty is refused as missing.
    const std::string name = PlayerProfiles::clean_name(prenom);
    if (name.empty()) return std::string(NO_NAME);
    if (std::find(PlayerProfiles::TYPES.begin(), PlayerProfiles::TYPES.end(), type) == PlayerProfiles::TYPES.end()) {
        return std::string(NO_TYPE);
    }
    // The work is done on a copy, and `data_` is replaced only when all steps have succeeded. A
    // creation refused halfway thus leaves no new code behind.
    Json d = data_;
    if (PlayerProfiles::needs_code(type)) {
        if (PlayerProfiles::has_code(d)) {
            if (!PlayerProfiles::check_code(d, code)) return std::string(WRONG_CODE);
        } else {
            // The form of the code is tested before the repetition: with a length of 4, "12" typed
            // twice reports the digits, while "1234" and "1243" report that the codes differ.
            if (!PlayerProfiles::valid_code(code)) return std::string(CODE_DIGITS);
            if (confirm != code) return std::string(CODES_DIFFER);
            if (!PlayerProfiles::set_code(d, code)) return std::string(CODE_DIGITS);
        }
    }
    // Must be read before `data_` is replaced, since afterwards there is at least the new profile.
    const bool first = !has_profiles();
    const Json profile = PlayerProfiles::create(d, name, type);
    if (!profile.is_object() || profile.empty()) return std::string(NOT_CREATED);
    data_ = std::move(d);
    // Only the first profile takes over the save from before profiles; the result is ignored, so a
    // failure does not undo the creation.
    if (first) (void)PlayerProfiles::adopt_legacy_save(profile.value("id", std::string()), legacy_path);
    finish(profile);
    return {};
}

std::string ProfileScreen::try_choose(std::string_view profile_id, std::string_view code) {
    const Json profile = PlayerProfiles::find(data_, profile_id);
    if (!profile.is_object() || profile.empty()) return std::string(NOT_FOUND);
    // Types that need no code skip both tests, so the `code` argument does not matter for them.
    if (PlayerProfiles::needs_code(profile.value("type", std::string())) &&
        (!PlayerProfiles::valid_code(code) || !PlayerProfiles::check_code(data_, code))) {
        return std::string(WRONG_CODE);
    }
    finish(profile);
    return {};
}

void ProfileScreen::finish(const Json& profile) {
    // Set before the write, so that the next opening focuses this profile's card.
    data_["actif"] = profile.value("id", std::string());
    // A failed write is named by the store; the profile plays this run all the same.
    (void)PlayerProfiles::write_data(data_, profiles_path);
    if (tree()) {
        // The policy gets the profile before `chosen` is emitted, so listeners find it already
        // applied.
        if (ContentPolicy* policy = ContentPolicy::find(*tree())) policy->set_profile(profile);
    }
    // Closed first, so that a listener of `chosen` finds the game running again and may open
    // another screen.
    close();
    chosen.emit(profile);
}

void ProfileScreen::_on_profile(const std::string& profile_id) {
    const Json profile = PlayerProfiles::find(data_, profile_id);
    // Types that need a code go through the prompt and come back by `_on_ok()`. A profile that is
    // not an object goes on to `try_choose()`, which returns NOT_FOUND.
    if (profile.is_object() && PlayerProfiles::needs_code(profile.value("type", std::string()))) {
        show_code_prompt(profile);
        return;
    }
    set_error(try_choose(profile_id));
}

void ProfileScreen::_on_ok() {
    // Ignores a press or a submitted field that arrives after the screen has closed.
    if (!is_open_) return;
    if (mode_ == Mode::code && !code_for_.empty()) {
        // An empty result clears the error label, so success and failure take the same path.
        set_error(try_choose(code_for_, code_->text()));
    } else if (mode_ == Mode::creation) {
        set_error(try_create(name_->text(), type_, code_->text(), confirm_->text()));
    }
}

void ProfileScreen::_on_back() {
    // Goes back one step when there is a list to show, and otherwise tries to leave.
    if ((mode_ == Mode::creation || mode_ == Mode::code) && has_profiles()) {
        show_list();
    } else {
        cancel();
    }
}

void ProfileScreen::cancel() {
    // When cancelling is not allowed the screen stays open until a profile is chosen or created.
    if (!can_cancel_) return;
    close();
    cancelled.emit();
}

bool ProfileScreen::screen_input(const InputEvent& e) {
    if (!is_open_) return false;
    // The pad's A on a focused text field types into it with the on-screen keyboard.
    if (e.kind == engine::input::EventKind::joy_button && e.pressed && e.joy_button == engine::input::JoyButton::a) {
        auto* field = dynamic_cast<ui::LineEdit*>(ui::Focus::owner());
        // Only this screen's own three fields count; with the focus elsewhere, A is left to the
        // ordinary handling of buttons.
        if (field && (field == name_ || field == code_ || field == confirm_)) {
            pad_keyboard_->open_for(field);
            return true;
        }
    }
    if (!Input::map().event_is_action_pressed(e, "ui_cancel")) return false;
    // Cancel undoes the innermost step first: the on-screen keyboard, then the form or the code
    // prompt, then the screen itself.
    if (pad_keyboard_->is_open()) {
        pad_keyboard_->close(true);
        return true;
    }
    if ((mode_ == Mode::creation && has_profiles()) || mode_ == Mode::code) {
        show_list();
    } else {
        cancel();
    }
    // Consumed even when `cancel()` refuses, so that the key does not reach the game behind the
    // screen.
    return true;
}

}  // namespace game
