/*
 * Checks when an invite text may be shown, passing the time in milliseconds so that no real
 * waiting is needed. An InviteLine remembers the current text and since when it has been there, so
 * the calls on one object form a sequence. The capsule texts passed along can still hold back an
 * invite whose wait is over, and capsules() gathers such texts from the key help bar in a scene
 * tree.
 */
#include "src/ui/invite_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/scene_tree.h"
#include "src/ui/contracts/key_help_view.h"

namespace game {
namespace {

TEST(InviteLine, ATextShowsOnceItHasStayedTheSameForHalfASecond) {
    InviteLine line;
    const std::vector<std::string> none;
    struct Step {
        const char* text;
        int64_t now_ms;
        bool shown;
    };
    // The text first seen at 100 is held back at 599, after 499 ms, and shown at 600, after
    // exactly 500.
    for (const Step& s : {
             Step{"", 0, false},
             Step{"E : Parler", 100, false},
             Step{"E : Parler", 599, false},
             Step{"E : Parler", 600, true},
             Step{"E : Monter", 700, false},  // a new text waits again
             Step{"E : Monter", 1199, false},
             Step{"E : Monter", 1200, true},
             Step{"", 1300, false},
             Step{"E : Monter", 1400, false},  // back after a gap: waits again
             Step{"E : Monter", 1900, true},
         }) {
        EXPECT_EQ(line.shown(s.text, none, s.now_ms), s.shown) << s.text << " at " << s.now_ms;
    }
}

TEST(InviteLine, AnInviteTheBarAlreadyCarriesIsNotShown) {
    struct Case {
        std::vector<std::string> capsules;
        bool shown;
    };
    for (const Case& c : {
             Case{{"Tab : Téléphone"}, true},
             Case{{"Tab : Téléphone", "E : Parler à Léa"}, false},
             Case{{"E : Parler à Léa"}, false},                   // the same invite
             Case{{"Entrée / E : Parler à Léa"}, false},          // other keys, the same label
             Case{{"E : Ne pas Parler à Léa"}, true},             // the label must follow ": "
             Case{{"Léa"}, true},
         }) {
        InviteLine line;
        // The first call only starts the wait. At 1000 the wait is over, so the capsules alone
        // decide.
        ASSERT_FALSE(line.shown("E : Parler à Léa", c.capsules, 0));
        EXPECT_EQ(line.shown("E : Parler à Léa", c.capsules, 1000), c.shown) << (c.capsules.empty() ? "" : c.capsules.back());
    }
    // The bar carries the invite's short form: capitalised, a long parenthesis cut.
    InviteLine lower;
    const std::vector<std::string> bar{"E : Parler à Léa", "E : Monter (ligne 2 → Gare…)"};
    ASSERT_FALSE(lower.shown("e : parler à Léa", bar, 0));
    EXPECT_FALSE(lower.shown("e : parler à Léa", bar, 1000));
    ASSERT_FALSE(lower.shown("E : monter (ligne 2 → Gare maritime)", bar, 1000));
    EXPECT_FALSE(lower.shown("E : monter (ligne 2 → Gare maritime)", bar, 2000));
}

class FakeBar : public engine::Node, public KeyHelpView {
public:
    // Joins the group in the constructor, so the bar is already a member when it enters the tree.
    FakeBar() : engine::Node("KeyHelp") { add_to_group(GROUP); }
    [[nodiscard]] bool bar_visible() const override { return visible; }
    [[nodiscard]] std::vector<std::string> capsule_texts() const override { return {"E : Parler", "Tab : Téléphone"}; }
    bool visible = true;
};

TEST(InviteLine, CapsulesAreReadOnlyFromAVisibleBar) {
    engine::SceneTree tree;
    EXPECT_TRUE(InviteLine::capsules(tree).empty());
    auto* bar = tree.root()->emplace_child<FakeBar>();
    EXPECT_EQ(InviteLine::capsules(tree), (std::vector<std::string>{"E : Parler", "Tab : Téléphone"}));
    // The fake goes on returning its two capsules, so the empty result below must come from
    // bar_visible().
    bar->visible = false;
    EXPECT_TRUE(InviteLine::capsules(tree).empty());
}

}  // namespace
}  // namespace game
