#pragma once
// PauseKeyboardRows: the "Clavier" section of the options page: the keyboard layout and one key
// button per remappable action. Not built on a handheld. The two adult actions' rows are built
// with the others and shown only while the audience allows "violence", so that a change of
// player shows or hides them at the next refresh.

#include <map>
#include <string>
#include <string_view>

namespace engine::ui {
class BoxContainer;
class Button;
}  // namespace engine::ui

namespace game {

class PauseMenu;

class PauseKeyboardRows {
public:
    static constexpr std::string_view CAPTURE_PROMPT = "Appuie sur une touche…";
    static constexpr std::string_view ADULT_ACTIONS[] = {"attack_punch", "attack_kick"};
    struct ActionName {
        std::string_view action;
        std::string_view label;
    };
    static constexpr ActionName ACTION_NAMES[] = {
        {"move_forward", "Avancer"},
        {"move_back", "Reculer"},
        {"move_left", "Gauche"},
        {"move_right", "Droite"},
        {"jump", "Sauter"},
        {"sprint", "Courir"},
        {"interact", "Monter, descendre, parler"},
        {"horn", "Klaxon"},
        {"toggle_key_help", "Aide des touches (afficher, cacher)"},
        {"headlights", "Phares"},
        {"phone", "Téléphone (appli chauffeur)"},
        {"flip_vehicle", "Remettre la voiture sur ses roues"},
        {"dodge", "Esquiver (pas de côté)"},
        {"attack_punch", "Coup de poing (profil Adulte)"},
        {"attack_kick", "Coup de pied (profil Adulte)"},
        {"skate_toggle", "Skate : sortir ou ranger la planche"},
        {"skate_flip", "Skate : flip (en l'air)"},
        {"skate_grab", "Skate : grab (en l'air)"},
        {"skate_manual", "Skate : manual"},
        {"home_edit", "Chez moi : aménager (ouvrir, terminer)"},
        {"home_rotate", "Aménagement : tourner le meuble"},
        {"home_colour", "Aménagement : changer la couleur"},
        {"home_store", "Aménagement : ranger le meuble"},
        {"home_undo", "Aménagement : annuler"},
    };

    // The row label of an action, the action itself when it has none.
    [[nodiscard]] static std::string_view action_name(std::string_view action);
    [[nodiscard]] static bool is_adult(std::string_view action);

    // Builds nothing on a handheld (by default when the platform reports itself mobile).
    void build(PauseMenu& menu, engine::ui::BoxContainer& body, bool handheld);
    void build(PauseMenu& menu, engine::ui::BoxContainer& body);
    // The layout of the current preset (none for "custom"), each key's name (the captured
    // one keeps its prompt), the adult rows by the audience.
    void refresh();

    [[nodiscard]] bool shown() const { return shown_; }
    [[nodiscard]] engine::ui::BoxContainer* layout() const { return layout_; }
    // Null when the section is not shown.
    [[nodiscard]] engine::ui::Button* key_button(std::string_view action) const;
    // The row of an action's key button (null when not built).
    [[nodiscard]] engine::ui::BoxContainer* key_row(std::string_view action) const;

private:
    PauseMenu* menu_ = nullptr;
    bool shown_ = false;
    engine::ui::BoxContainer* layout_ = nullptr;
    std::map<std::string, engine::ui::Button*, std::less<>> keys_;
    std::map<std::string, engine::ui::BoxContainer*, std::less<>> rows_;
};

}  // namespace game
