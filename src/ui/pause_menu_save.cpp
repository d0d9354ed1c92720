// PauseMenu: saving, loading, a new game, changing player and quitting.

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/scene3d/node3d.h"
#include "src/player/contracts/player_character.h"
#include "src/profiles/content_policy.h"
#include "src/profiles/contracts/save_section.h"
#include "src/profiles/player_profiles.h"
#include "src/profiles/save_game.h"
#include "src/profiles/wallet.h"
#include "src/scenes/contracts/start_respawn.h"
#include "src/systems/contracts/world_clock.h"
#include "src/ui/jump_landing.h"
#include "src/ui/pause_menu.h"
#include "src/ui/profile_screen.h"

namespace game {

using engine::io::Json;

namespace {

constexpr const char* SAVES_OFF = "Sauvegarde désactivée pendant les tests automatiques.";
constexpr const char* SAVE_FAILED = "La sauvegarde a échoué.";
constexpr const char* NO_SAVE = "Aucune sauvegarde utilisable.";

// An empty object counts as no save, just like a value that is not an object. load_save() relies
// on this: with saves off it passes {} here and ends on the NO_SAVE status.
bool usable(const Json& save) { return save.is_object() && !save.empty(); }

}  // namespace

bool PauseMenu::saves_enabled() const { return SaveGame::enabled(); }

PlayerCharacter* PauseMenu::player() const {
    return tree() ? tree()->first_in_group<PlayerCharacter>(PlayerCharacter::GROUP) : nullptr;
}

std::filesystem::path PauseMenu::current_save_path() const {
    const ContentPolicy* policy = tree() ? ContentPolicy::find(*tree()) : nullptr;
    return policy ? policy->save_path() : SaveGame::default_path();
}

// Needs a tree and a player, since both are dereferenced without a test. Callers check player()
// first, and that covers the tree too, because player() returns null without one.
Json PauseMenu::snapshot() const {
    const PlayerCharacter* p = player();
    SnapshotSources sources;
    sources.player = p;
    sources.cycle = tree()->first_in_group<WorldClock>(WorldClock::GROUP);
    sources.place = nearest_place(p->world_origin());
    return SaveGame::snapshot(*tree(), sources);
}

bool PauseMenu::save_now() {
    if (!saves_enabled()) {
        _set_status(SAVES_OFF);
        return false;
    }
    if (!player()) return false;
    const std::filesystem::path path = current_save_path();
    const bool ok = SaveGame::write(snapshot(), path);
    // The summary comes from the file read back after the write, so the status describes what is
    // on disk.
    _set_status(ok ? engine::format("Partie sauvegardée : %s.", SaveGame::summary(SaveGame::read(path)).c_str())
                   : std::string(SAVE_FAILED));
    game_page_.refresh();
    return ok;
}

bool PauseMenu::autosave(std::string_view /*reason*/) {
    // Refuses without any status text. The welcome_ test keeps the world behind the welcome
    // screen, not yet loaded from the save, from replacing the game still on offer.
    if (!session_started_ || welcome_ || !saves_enabled() || !player()) return false;
    return SaveGame::write(snapshot(), current_save_path());
}

bool PauseMenu::load_save() {
    // On the welcome screen the save comes from welcome_data_, read earlier, not from disk again.
    // data is a copy, so it keeps its content when restore() empties welcome_data_.
    const Json data = welcome_ ? welcome_data_ : (saves_enabled() ? SaveGame::read(current_save_path()) : Json::object());
    if (!usable(data)) {
        _set_status(NO_SAVE);
        return false;
    }
    restore(data);
    return true;
}

void PauseMenu::restore(const Json& data) {
    if (!tree()) return;
    // World, player (and the car), the world jump of "rides" then "missions", the money with
    // the rides and the cab, the missions, the home: the save service's own order.
    LoadTargets targets;
    targets.vehicles_root = tree()->root()->find_child("VehicleSpawner", true);
    SaveGame::load(*tree(), data, targets);
    welcome_ = false;
    welcome_data_ = Json::object();
    session_started_ = true;
    close();
    JumpLanding::hold_after_load(*this, player());
}

// Resets the live world and writes no save itself. The player moves first, so the "rides"
// listeners hear of the jump once it has happened.
void PauseMenu::new_game() {
    if (auto* start = dynamic_cast<StartRespawn*>(main())) start->respawn_at_start();
    if (tree()) {
        tree()->for_each_in_group<WorldJumpListener>("rides", [](WorldJumpListener& l) { l.on_world_jump(); });
        for (const char* group : {"missions", "logement"}) {
            tree()->for_each_in_group<GameResetListener>(group, [](GameResetListener& l) { l.reset(); });
        }
        if (Wallet* wallet = Wallet::find(*tree())) wallet->reset();
    }
    welcome_ = false;
    welcome_data_ = Json::object();
    session_started_ = true;
    close();
}

void PauseMenu::change_player() {
    auto* chooser = dynamic_cast<ProfileScreen*>(_profile_screen());
    if (!chooser) return;
    // Saved before the chooser opens, while current_save_path() still answers for the profile
    // being left.
    if (session_started_ && saves_enabled()) save_now();
    welcome_ = false;
    welcome_data_ = Json::object();
    close();
    // Connected once; a cancelled chooser leaves the game as it was and this waiting.
    if (!change_connected_) {
        change_connected_ = true;
        chooser->chosen.connect(this, [this](const Json&) {
            // The path is asked for when the choice arrives, not when the handler is connected,
            // because it can differ from one profile to the next.
            const Json save = SaveGame::read(current_save_path());
            if (usable(save)) {
                restore(save);
            } else {
                new_game();
            }
        });
    }
    chooser->open_choice(true);
}

void PauseMenu::quit_game() {
    if (session_started_) save_now();
    quit_saved_ = true;
    if (tree()) tree()->quit(0);
}

void PauseMenu::offer_continue() {
    if (!saves_enabled() || !tree()) return;
    const Json profiles = PlayerProfiles::load_data();
    // One branch yields a temporary, so the whole expression is a new value, kept alive by the
    // reference until the function ends.
    const Json& list = profiles.contains("profils") ? profiles["profils"] : Json::array();
    const bool one = list.is_array() && list.size() == 1;
    if (auto* chooser = dynamic_cast<ProfileScreen*>(_profile_screen()); chooser && !one) {
        chooser->chosen.connect_one_shot(this, [this](const Json&) { continue_with(SaveGame::read(current_save_path())); });
        chooser->open_choice(false);
        return;
    }
    // With exactly one profile it is the player; without a chooser, none or several leave the
    // shared save.
    if (one) {
        if (ContentPolicy* policy = ContentPolicy::find(*tree())) policy->set_profile(list[0]);
    }
    continue_with(SaveGame::read(current_save_path()));
}

// With nothing to continue, the session starts at once and no menu opens. Otherwise the save waits
// in welcome_data_ and session_started_ stays as it was, so at startup quit_game() writes nothing
// until a session begins.
void PauseMenu::continue_with(const Json& save) {
    if (!usable(save)) {
        session_started_ = true;
        return;
    }
    welcome_data_ = save;
    welcome_ = true;
    open("jeu");
}

}  // namespace game
