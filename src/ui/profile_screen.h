#pragma once
// ProfileScreen: the node "ProfileScreen" of the main scene, beside "PauseMenu": the full-screen
// "Qui joue ?" screen (layer 25, over the pause menu) on which the player picks who plays or
// creates a profile. The "adulte" type sits behind the one parental code of the installation,
// set by whoever creates the first adult profile. Open, it pauses the game.
//
// Three modes: the list of profiles (a card each, then "+ Nouveau joueur"), the creation form
// (first name, type cards, the code and its confirmation for a first adult profile) and the
// code prompt of an adult profile. A choice writes the profiles file, makes the profile
// current, closes the screen and then emits `chosen`. The store owns the file and the code's
// salted digest; this screen never writes a save.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "engine/core/signal.h"
#include "engine/io/json_file.h"
#include "engine/ui/containers.h"
#include "engine/ui/ui_layer.h"

namespace engine::ui {
class BoxContainer;
class Button;
class ButtonGroup;
class Control;
class FlowContainer;
class Label;
class LineEdit;
class PanelContainer;
}  // namespace engine::ui

namespace game {

class PadKeyboard;

class ProfileScreen : public engine::ui::UiLayer {
public:
    static constexpr const char* NODE_NAME = "ProfileScreen";
    static constexpr int DRAW_ORDER = 25;
    static constexpr float SHADE = 0.72f;
    enum class Mode { list, creation, code };

    static constexpr std::string_view TITLE = "Qui joue ?";
    static constexpr std::string_view NEW_TITLE = "Nouveau joueur";
    static constexpr std::string_view CODE_TITLE = "%s : code parental";
    static constexpr std::string_view CODE_LABEL = "Code parental";
    static constexpr std::string_view NEW_CODE_LABEL =
        "Choisis un code parental (4 chiffres) : il sera demandé pour jouer en Adulte.";
    static constexpr std::string_view NO_NAME = "Écris ton prénom.";
    static constexpr std::string_view NO_TYPE = "Choisis un type de profil.";
    static constexpr std::string_view WRONG_CODE = "Code parental incorrect.";
    static constexpr std::string_view CODE_DIGITS = "Le code parental a 4 chiffres.";
    static constexpr std::string_view CODES_DIFFER = "Les deux codes ne sont pas pareils.";
    static constexpr std::string_view NOT_CREATED = "Profil impossible à créer.";
    static constexpr std::string_view NOT_FOUND = "Profil introuvable.";

    ProfileScreen();
    ~ProfileScreen() override;

    // True while a chooser is open: the pause menu leaves the input alone meanwhile.
    [[nodiscard]] static bool active() { return active_; }

    // Reloads the profiles, builds the screen on first use, opens it (pausing the game, freeing
    // the mouse) on the creation form when there is no profile, else on the list.
    void open_choice(bool allow_cancel = false);
    // Closes it, unpausing the game and capturing the mouse; nothing when closed.
    void close();
    // The error text, or "" once the profile was created and chosen.
    std::string try_create(std::string_view prenom, std::string_view type, std::string_view code = "",
                           std::string_view confirm = "");
    // The error text, or "" once the profile was chosen.
    std::string try_choose(std::string_view profile_id, std::string_view code = "");
    // A profile card's press: the code prompt for an adult profile, else the choice at once.
    void _on_profile(const std::string& profile_id);
    // The input the screen takes while open (before the pause menu and the controls).
    bool screen_input(const engine::input::InputEvent& event);

    [[nodiscard]] bool is_open() const { return is_open_; }
    [[nodiscard]] bool can_cancel() const { return can_cancel_; }
    [[nodiscard]] Mode mode() const { return mode_; }
    [[nodiscard]] const engine::io::Json& data() const { return data_; }

    // The profiles file and the single save of older installations (relative to the user
    // folder) that the first profile adopts; both may be replaced before opening.
    std::filesystem::path profiles_path;
    std::string legacy_path;

    // --- what the screen shows (tests and the scenario read them)
    [[nodiscard]] std::string title() const;
    [[nodiscard]] std::string error() const;
    [[nodiscard]] engine::ui::Button* ok_button() const { return ok_; }
    [[nodiscard]] engine::ui::Button* back_button() const { return back_; }
    [[nodiscard]] engine::ui::LineEdit* name_field() const { return name_; }
    // The pad's on-screen keyboard (null before the first opening).
    [[nodiscard]] PadKeyboard* pad_keyboard() const { return pad_keyboard_; }
    [[nodiscard]] engine::ui::LineEdit* code_field() const { return code_; }
    [[nodiscard]] engine::ui::LineEdit* confirm_field() const { return confirm_; }
    [[nodiscard]] engine::ui::Control* code_box() const { return code_box_; }
    [[nodiscard]] engine::ui::Label* code_label() const { return code_label_; }
    // The card of a profile, or of "nouveau" for the last card; null when none.
    [[nodiscard]] engine::ui::Button* profile_card(std::string_view id) const;
    [[nodiscard]] engine::ui::Button* type_card(std::string_view type) const;
    [[nodiscard]] const std::string& chosen_type() const { return type_; }
    // Presses a type card: remembers the type and shows the code fields it wants.
    void choose_type(std::string_view type);
    // The OK button's press.
    void _on_ok();
    // The Back button's press.
    void _on_back();

    engine::Signal<const engine::io::Json&> chosen;
    engine::Signal<> cancelled;

    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override;

private:
    void build();
    void show_list();
    void show_creation();
    void show_code_prompt(const engine::io::Json& profile);
    void set_mode(Mode mode);
    void set_error(std::string_view text);
    void finish(const engine::io::Json& profile);
    [[nodiscard]] bool has_profiles() const;
    void cancel();

    static inline bool active_ = false;
    bool is_open_ = false;
    bool can_cancel_ = false;
    Mode mode_ = Mode::list;
    engine::io::Json data_ = engine::io::Json::object();
    std::string type_ = "enfant";
    std::string code_for_;
    int input_handler_ = 0;

    engine::ui::Control* root_ = nullptr;
    engine::ui::PanelContainer* panel_ = nullptr;
    engine::ui::Label* title_ = nullptr;
    engine::ui::FlowContainer* list_ = nullptr;
    engine::ui::BoxContainer* form_ = nullptr;
    engine::ui::LineEdit* name_ = nullptr;
    PadKeyboard* pad_keyboard_ = nullptr;
    engine::ui::BoxContainer* code_box_ = nullptr;
    engine::ui::Label* code_label_ = nullptr;
    engine::ui::LineEdit* code_ = nullptr;
    engine::ui::LineEdit* confirm_ = nullptr;
    engine::ui::Label* error_ = nullptr;
    engine::ui::Button* ok_ = nullptr;
    engine::ui::Button* back_ = nullptr;
    std::shared_ptr<engine::ui::ButtonGroup> type_group_;
    std::map<std::string, engine::ui::Button*, std::less<>> type_cards_;
};

}  // namespace game
