// The key help's node: contexts pushed by other areas, the player's mode and learning state,
// saved as "aide_touches" and read back from the profile's save, and when a bar may show.

#include "src/ui/key_help_bar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "src/profiles/content_policy.h"
#include "src/profiles/save_game.h"
#include "src/services/project_actions.h"
#include "src/ui/death_screen.h"
#include "src/ui/pause_menu.h"
#include "src/ui/profile_screen.h"
#include "tests/src/profiles/profiles_fixture.h"

namespace game {
namespace {

using engine::io::Json;

TEST(KeyHelpLearning, ModesFollowTheAudienceUntilChosenAndJamaisRemembersTheModeBefore) {
    KeyHelpLearning l;
    EXPECT_EQ(l.mode("enfant"), "toujours");
    EXPECT_EQ(l.mode("tout_public"), "auto");
    EXPECT_EQ(l.mode(""), "auto");
    // An unknown mode is ignored: no choice is recorded, and the audience's default stays in
    // force.
    l.set_mode("parfois", "tout_public");
    EXPECT_EQ(l.chosen_mode(), "");
    // The audience is passed so that the mode in force can be remembered: "tout_public" with
    // nothing chosen gives "auto". From here the choice wins over the audience, even for "enfant".
    l.set_mode("jamais", "tout_public");
    EXPECT_EQ(l.mode("enfant"), "jamais");
    EXPECT_EQ(l.mode_before(), "auto");
    // Choosing "jamais" again keeps what was in force before the first time.
    l.set_mode("jamais", "enfant");
    // Working it out again for "enfant" would have given "toujours", so "auto" shows that the
    // first value was kept.
    EXPECT_EQ(l.mode_before(), "auto");

    KeyHelpLearning back;
    back.from_save(l.to_save());
    EXPECT_EQ(back.mode("enfant"), "jamais");
    EXPECT_EQ(back.mode_before(), "auto");
}

TEST(KeyHelpLearning, ASavedSectionLoadsWhatIsSoundAndDropsTheRestOneByOne) {
    KeyHelpLearning l;
    l.from_save(Json::parse(R"({"usages": {"sauter": 250, "courir": 0.5, "regarder": 2.7, "": 1, "nage": "3",
                                            "skate": -4}, "mode": "souvent", "mode_avant": "jamais",
                                "rappel_cacher": true, "rappel_afficher": "oui"})"));
    // Counts stop at 99, so 250 is cut down, and fractions are truncated: 0.5 gives 0 and 2.7
    // gives 2. Text such as "3" and negative numbers count as no use at all.
    EXPECT_EQ(l.uses("sauter"), 99);
    EXPECT_EQ(l.uses("courir"), 0);
    EXPECT_EQ(l.uses("regarder"), 2);
    EXPECT_EQ(l.uses(""), 1);
    EXPECT_EQ(l.uses("nage"), 0);
    EXPECT_EQ(l.uses("skate"), 0);
    EXPECT_EQ(l.chosen_mode(), "");
    // "jamais" is a mode, but here it is refused as the mode before.
    EXPECT_EQ(l.mode_before(), "");
    const Json saved = l.to_save();
    // Counts of zero are not written, so "courir", "nage" and "skate" disappear from the save.
    EXPECT_EQ(saved["usages"], Json::parse(R"({"": 1, "regarder": 2, "sauter": 99})"));
    EXPECT_EQ(saved["rappel_cacher"], true);
    // Only a real boolean is accepted, so the text "oui" reads as false.
    EXPECT_EQ(saved["rappel_afficher"], false);
    EXPECT_FALSE(saved.contains("mode"));
    EXPECT_FALSE(saved.contains("mode_avant"));
    // Anything but an object is a fresh player.
    for (const char* text : {"[1, 2]", "\"aide\"", "null"}) {
        // The object still holds the counts loaded above on the first pass, so loading must clear
        // old state and not merely skip bad input.
        l.from_save(Json::parse(text));
        EXPECT_EQ(l.to_save(), Json::parse(R"({"usages": {}, "rappel_cacher": false, "rappel_afficher": false})"))
            << text;
    }
}

// Builds a small scene with the content policy under the root, and the death screen and the help
// bar side by side under "Main".
class KeyHelpBarTest : public ProfilesTest {
protected:
    void SetUp() override {
        ProfilesTest::SetUp();
        tree = std::make_unique<engine::SceneTree>();
        policy = tree->root()->emplace_child<ContentPolicy>();
        main = tree->root()->emplace_child<engine::Node>("Main");
        death = main->emplace_child<DeathScreen>();
        bar = main->emplace_child<KeyHelpBar>();
    }
    void TearDown() override {
        // The nodes are destroyed while the base fixture's setup is still in place.
        tree.reset();
        ProfilesTest::TearDown();
    }
    // Owns the nodes that the raw pointers below refer to, so those pointers are valid only until
    // TearDown resets it.
    std::unique_ptr<engine::SceneTree> tree;
    ContentPolicy* policy = nullptr;
    engine::Node* main = nullptr;
    DeathScreen* death = nullptr;
    KeyHelpBar* bar = nullptr;
};

TEST_F(KeyHelpBarTest, ContextsPushedThroughTheGroupStayOnceInPushOrder) {
    EXPECT_EQ(KeyHelpBar::find(*tree), bar);
    KeyHelpContexts::push(*tree, "chez_moi");
    KeyHelpContexts::push(*tree, "roulivo_client");
    KeyHelpContexts::push(*tree, "chez_moi");
    EXPECT_EQ(bar->pushed_contexts(), (std::vector<std::string>{"chez_moi", "roulivo_client"}));
    // Popping a context that was never pushed changes nothing.
    KeyHelpContexts::pop(*tree, "amenagement");
    KeyHelpContexts::pop(*tree, "chez_moi");
    // One pop is enough although "chez_moi" was pushed twice: pushes are not counted.
    EXPECT_EQ(bar->pushed_contexts(), (std::vector<std::string>{"roulivo_client"}));
    // No bar in a tree: the group call is harmless.
    engine::SceneTree bare;
    KeyHelpContexts::push(bare, "chez_moi");
    EXPECT_EQ(KeyHelpBar::find(bare), nullptr);
}

TEST_F(KeyHelpBarTest, TheModeFollowsTheAudienceAndIsSavedWithTheGame) {
    EXPECT_EQ(bar->mode(), "auto");
    // No mode has been chosen yet, so the bar follows the new audience at once.
    policy->set_kind("enfant");
    EXPECT_EQ(bar->mode(), "toujours");
    bar->set_mode("jamais");
    bar->set_mode("n'importe");
    EXPECT_EQ(bar->mode(), "jamais");
    const Json snapshot = SaveGame::snapshot(*tree, SnapshotSources{});
    ASSERT_TRUE(snapshot.contains("aide_touches"));
    EXPECT_EQ(snapshot["aide_touches"]["mode"], "jamais");
    // "toujours" was in force for "enfant" when "jamais" was chosen, and the unknown mode set
    // afterwards did not disturb it.
    EXPECT_EQ(snapshot["aide_touches"]["mode_avant"], "toujours");
}

TEST_F(KeyHelpBarTest, AChangeOfProfileReadsTheNewProfilesSaveOrStartsFresh) {
    const auto write_save = [](const std::filesystem::path& path, const char* section) {
        Json save = Json::object();
        save["player"] = SaveGame::position_entry({0.0, 1.0, 0.0}, 0.0);
        save["aide_touches"] = Json::parse(section);
        // A fatal assertion here leaves only the lambda, not the test that called it.
        ASSERT_TRUE(SaveGame::write(save, path));
    };
    policy->set_profile(Json::parse(R"({"id": "lea", "prenom": "Léa", "type": "enfant"})"));
    // The profile has to be set first, because save_path() depends on it. That leaves the file
    // written too late for that first change of profile.
    write_save(policy->save_path(), R"({"usages": {"sauter": 4}, "mode": "jamais", "mode_avant": "toujours"})");
    // Moves the bar away from the saved mode, so "jamais" below can only come from reading the
    // file when the same profile is set again.
    bar->set_mode("auto");
    policy->set_profile(Json::parse(R"({"id": "lea", "prenom": "Léa", "type": "enfant"})"));
    EXPECT_EQ(bar->mode(), "jamais");
    EXPECT_EQ(bar->learning().uses("sauter"), 4);

    // A profile without a save starts fresh, in its audience's default.
    policy->set_profile(Json::parse(R"({"id": "tom", "prenom": "Tom", "type": "tout_public"})"));
    EXPECT_EQ(bar->mode(), "auto");
    EXPECT_EQ(bar->learning().uses("sauter"), 0);

    // Automated runs read no save.
    policy->set_profile(Json::parse(R"({"id": "lea", "prenom": "Léa", "type": "enfant"})"));
    // Confirms that the save is normally read, so the different result below is due to the
    // scenario argument alone.
    ASSERT_EQ(bar->mode(), "jamais");
    use_args({"--scenario=essai"});
    policy->set_profile(Json::parse(R"({"id": "lea", "prenom": "Léa", "type": "enfant"})"));
    // The default for "enfant", not the "jamais" that is still in the save file.
    EXPECT_EQ(bar->mode(), "toujours");
}

TEST_F(KeyHelpBarTest, NoBarWhilePausedUnderTheChooserOrTheDeathScreen) {
    ProjectActions::declare();
    PauseMenu::ensure_input_actions();
    EXPECT_TRUE(bar->allowed());
    // Being allowed is not being visible: nothing forbids the bar here, yet it is not showing and
    // so reports no capsules.
    EXPECT_FALSE(bar->bar_visible());
    EXPECT_TRUE(bar->capsule_texts().empty());

    tree->set_pause(true);
    EXPECT_FALSE(bar->allowed());
    tree->set_pause(false);

    death->show_death();
    EXPECT_FALSE(bar->allowed());
    death->hide();
    EXPECT_TRUE(bar->allowed());

    auto* screen = main->emplace_child<ProfileScreen>();
    // Set before the chooser opens, so that it works with a profiles file in the test's own user
    // folder.
    screen->profiles_path = user_dir() / "profils.json";
    screen->open_choice();
    // Without an open chooser, the refusal checked below would prove nothing.
    ASSERT_TRUE(ProfileScreen::active());
    tree->set_pause(false);  // only the chooser stands in the way
    EXPECT_FALSE(bar->allowed());
    screen->close();
    EXPECT_TRUE(bar->allowed());
}

}  // namespace
}  // namespace game
