#pragma once
// PauseGamePage: the rows of the pause menu's game page ("Jeu"): continue, resume, save, load,
// a new game behind a five-second confirmation, change player, quit, with the summaries of the
// saves and of the current player. Which rows show depends on welcome mode, on whether saves
// are allowed and stored, and on the chooser (refresh()).

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/ui/control.h"

namespace engine::ui {
class BoxContainer;
class Button;
class Label;
}  // namespace engine::ui

namespace game {

class PauseMenu;

class PauseGamePage {
public:
    static constexpr int64_t CONFIRM_MS = 5000;
    static constexpr int64_t REFRESH_AFTER_MS = 5050;  // the button's text comes back
    static constexpr std::string_view ORDER[] = {"continue_button", "continue_summary", "resume", "save",
                                                 "load", "load_summary", "new", "player",
                                                 "player_summary", "quit", "quit_hint"};
    static constexpr std::string_view NEW_TEXT = "Recommencer au départ";
    static constexpr std::string_view NEW_WELCOME_TEXT = "Nouvelle partie";
    static constexpr std::string_view NEW_CONFIRM_TEXT = "Tout effacer ? Appuie encore pour confirmer";
    static constexpr std::string_view NEW_WARNING =
        "Nouvelle partie : ton argent, tes missions et ton logement seront effacés.";

    void build(PauseMenu& menu, engine::ui::BoxContainer& body);
    void refresh();
    // Before the confirmation deadline.
    [[nodiscard]] bool confirming() const;
    // The new-game button: a first press asks, a second within 5 s starts the new game.
    void ask_new_game();
    // Called each frame: refreshes once the confirmation has run out, so the text comes back.
    void tick();

    [[nodiscard]] engine::ui::Control* control(std::string_view name) const;
    [[nodiscard]] engine::ui::Button* button(std::string_view name) const;
    [[nodiscard]] engine::ui::Label* label(std::string_view name) const;

private:
    PauseMenu* menu_ = nullptr;
    std::map<std::string, engine::ui::Control*, std::less<>> controls_;
    int64_t deadline_ms_ = 0;
    int64_t refresh_at_ms_ = 0;
};

}  // namespace game
