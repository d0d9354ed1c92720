/*
 * Plays a player's path through the profile screen, using its public calls, the buttons' own
 * signal and the fields' texts, then reads back its mode, title and error. The steps build on one
 * another: the first opening needs an empty profiles file, the second adds the adult beside the
 * child just created, and the third needs both to show a list and prompt for the code. The ids
 * come from the screen's loaded data, and the file is read once more at the end to confirm the
 * choice.
 */
#include "src/ui/scenarios/choix_profil_scenario.h"

#include <filesystem>
#include <string>

#include "engine/core/scene_tree.h"
#include "engine/io/file_system.h"
#include "engine/os/folders.h"
#include "engine/ui/button.h"
#include "engine/ui/line_edit.h"
#include "src/essais/scenario_launcher.h"
#include "src/profiles/player_profiles.h"
#include "src/ui/profile_screen.h"

namespace game {

namespace {

using engine::io::Json;

// The ".tmp" sibling goes too. Both results are dropped, so a file that does not exist is no
// failure.
void remove_files(const std::filesystem::path& path) {
    (void)engine::io::remove_file(path);
    (void)engine::io::remove_file(path.string() + ".tmp");
}

// Looks a profile up by first name; the first match wins, and the id is empty when there is no
// list or no such name.
std::string id_of(const ProfileScreen& screen, const std::string& prenom) {
    const Json& d = screen.data();
    if (!d.contains("profils") || !d["profils"].is_array()) return {};
    for (const Json& p : d["profils"]) {
        if (p.value("prenom", std::string()) == prenom) return p.value("id", std::string());
    }
    return {};
}

}  // namespace

engine::Task<void> ChoixProfilScenario::run(ScenarioLauncher& r) {
    engine::SceneTree& tree = *r.tree();
    const engine::ObjectRef<ProfileScreen> screen = tree.service<ProfileScreen>(ProfileScreen::NODE_NAME);
    if (!r._check(static_cast<bool>(screen), "écran des profils")) co_return;
    const std::filesystem::path path = engine::os::Folders::user_dir() / PROFILES_FILE;
    remove_files(path);
    screen->profiles_path = path;
    // A legacy name of the scenario's own keeps the first profile created here from adopting the
    // player's older save.
    screen->legacy_path = LEGACY_FILE;

    screen->open_choice(false);
    r._check(screen->is_open() && screen->mode() == ProfileScreen::Mode::creation, "sans profil : la création");
    r._check(screen->title() == ProfileScreen::TITLE, "titre « Qui joue ? »");
    r._check(!screen->back_button()->is_visible(), "pas de retour sans profil");
    screen->name_field()->set_text("Léa");
    co_await r._capture("choix_profil_0_creation");
    // The node may be freed while the coroutine is suspended, so the reference is tested again
    // after each capture before it is used.
    if (!screen) co_return r._fail("écran disparu");
    screen->_on_ok();
    r._check(!screen->is_open(), "profil enfant créé");

    screen->open_choice(false);
    // Emitting the signal runs whatever the card is connected to. Without a card nothing happens,
    // and the mode check below reports it.
    if (engine::ui::Button* add = screen->profile_card("nouveau")) add->pressed.emit();
    r._check(screen->mode() == ProfileScreen::Mode::creation && screen->title() == ProfileScreen::NEW_TITLE,
             "« Nouveau joueur »");
    screen->name_field()->set_text("Papa");
    screen->choose_type("adulte");
    r._check(screen->confirm_field()->is_visible(), "premier adulte : code et confirmation");
    screen->code_field()->set_text(CODE);
    screen->confirm_field()->set_text(CODE);
    screen->_on_ok();
    r._check(!screen->is_open(), "profil adulte créé");

    screen->open_choice(false);
    const std::string papa = id_of(*screen.get(), "Papa");
    r._check(screen->mode() == ProfileScreen::Mode::list && screen->profile_card(id_of(*screen.get(), "Léa")) &&
                 screen->profile_card(papa),
             "la liste des deux profils");
    co_await r._capture("choix_profil_1_liste");
    if (!screen) co_return r._fail("écran disparu");
    screen->_on_profile(papa);
    r._check(screen->mode() == ProfileScreen::Mode::code && screen->title() == "Papa : code parental",
             "le code de l'adulte");
    screen->code_field()->set_text("1111");
    screen->_on_ok();
    // The screen has to stay open on a refusal, since the right code is typed into this same
    // prompt next.
    r._check(screen->is_open() && screen->error() == ProfileScreen::WRONG_CODE, "mauvais code refusé");
    co_await r._capture("choix_profil_2_code");
    if (!screen) co_return r._fail("écran disparu");
    screen->code_field()->set_text(CODE);
    screen->_on_ok();
    r._check(!screen->is_open() && !ProfileScreen::active(), "bon code : écran fermé");
    r._check(PlayerProfiles::load_data(path).value("actif", std::string()) == papa, "profil actif écrit");
    r._check(!tree.is_paused(), "jeu repris");
    const double before = r._sim_time();
    co_await r._wait_sim(0.5);
    // The pause flag alone does not prove that the game runs: simulated time must also have
    // advanced over the wait.
    r._check(r._sim_time() > before, "le jeu tourne");
    remove_files(path);
    r._progress("choix_profil");
}

}  // namespace game
