/*
 * Shows the death screen once per audience and checks its title, message and visibility. The
 * ContentPolicy and the screen live in the same tree, and the policy's kind is set just before
 * each showing.
 */
#include "src/ui/death_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "src/profiles/content_policy.h"

namespace game {
namespace {

TEST(DeathScreenTest, TheTitleFollowsTheAudienceAtTheMomentItShows) {
    engine::SceneTree tree;
    auto* policy = tree.root()->emplace_child<ContentPolicy>(engine::os::UserArgs(std::vector<std::string>{}));
    auto* screen = tree.root()->emplace_child<DeathScreen>();
    EXPECT_FALSE(screen->is_visible());
    // The screen must be reachable both by its service name and through its group.
    EXPECT_EQ(tree.service<DeathScreen>(DeathScreen::NODE_NAME).get(), screen);
    EXPECT_EQ(tree.first_in_group<DeathScreen>(DeathScreen::GROUP), screen);
    struct Case {
        const char* kind;
        const char* message;
        const char* title;
        const char* shown;
    };
    // An empty message is replaced by the default sentence; a given one is shown unchanged,
    // whatever the title.
    for (const Case& c : {Case{"enfant", "", "Hors jeu", "Tu es hors jeu…"},
                          Case{"tout_public", "Tu t'es noyé…", "Hors jeu", "Tu t'es noyé…"},
                          Case{"adulte", "Tu as perdu connaissance…", "WASTED", "Tu as perdu connaissance…"}}) {
        // The same screen serves all rounds, so a title fixed at construction would fail at
        // "adulte".
        policy->set_kind(c.kind);
        screen->show_death(c.message);
        EXPECT_TRUE(screen->is_visible()) << c.kind;
        EXPECT_EQ(screen->title(), c.title) << c.kind;
        EXPECT_EQ(screen->message(), c.shown) << c.kind;
        screen->hide();
        EXPECT_FALSE(screen->is_visible()) << c.kind;
    }
}

}  // namespace
}  // namespace game
