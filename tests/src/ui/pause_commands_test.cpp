// The pause menu's commands page: the key-help table's sections for the audience and the test
// mode, the keys as bound, and the fixed gamepad section.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/input/keys.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "src/profiles/content_policy.h"
#include "src/services/project_actions.h"
#include "src/services/settings_manager.h"
#include "src/ui/key_capsule_view.h"
#include "src/ui/pause_menu.h"
#include "tests/src/profiles/profiles_fixture.h"

namespace game {
namespace {

namespace ui = engine::ui;
using engine::io::Json;
using Section = PauseCommandsPage::Section;
using Line = PauseCommandsPage::Line;

// Entries that differ in one rule each, so the expected lists below show what reaches the page.
// The two "Courir" entries share label and action and become one line. "poing" carries a
// permission, "petits" an audience, "sol" the test mode. The entry with an empty id, the one
// without a label and the bare string give no line, and "bandeau" and "vide" give no section.
const char* TABLE = R"json({"contextes": [
  {"id": "pied", "titre": "À pied", "touches": [
    {"id": "sauter", "libelle": "Sauter", "action": "jump"},
    {"id": "courir", "libelle": "Courir", "libelle_long": "Courir (maintenir)", "action": "sprint"},
    {"id": "courir_bis", "libelle": "Courir", "libelle_long": "Courir (maintenir)", "action": "sprint"},
    {"id": "poing", "libelle": "Coup de poing", "action": "attack_punch", "permis": "violence"},
    {"id": "petits", "libelle": "Pour les petits", "touche": "Space", "profils": ["enfant"]},
    {"id": "regarder", "libelle": "Regarder", "souris": "bouger"},
    {"id": "rien", "libelle": "Sans touche", "action": "essai_sans_touche"},
    {"id": "", "libelle": "Sans id"},
    {"id": "sans_libelle"},
    "pas un objet"]},
  {"id": "essais", "touches": [
    {"id": "sol", "libelle": "Sol", "action": "toggle_map", "mode_test": true}]},
  {"id": "bandeau", "bandeau_seul": true, "touches": [{"id": "x", "libelle": "X", "action": "jump"}]},
  {"id": "vide", "touches": []}
]})json";

// Keeps the order, so one comparison checks which sections are there and where each stands.
std::vector<std::string> titles(const std::vector<Section>& sections) {
    std::vector<std::string> out;
    for (const Section& s : sections) out.push_back(s.title);
    return out;
}

// Gives each test the declared actions, a settings manager and the parsed table. The tree stays
// empty here because one test alone needs a live menu; the others call entries() directly.
class PauseCommands : public ProfilesTest {
protected:
    void SetUp() override {
        ProfilesTest::SetUp();
        ProjectActions::declare();
        PauseMenu::ensure_input_actions();
        // The action exists but has no key bound to it, which is what makes the "rien" entry read
        // "non attribuée".
        ASSERT_TRUE(engine::input::Input::map().add_action("essai_sans_touche"));
        settings = std::make_unique<SettingsManager>();
        // The parse result is dereferenced directly, so TABLE has to stay valid JSON.
        table = KeyHelpTable::normalise(*engine::io::try_parse_json(TABLE).value);
    }
    void TearDown() override {
        // The tree goes first, so that its nodes are destroyed while the settings manager still
        // exists. The input state is static and is cleared last, so that actions added here do not
        // reach the next test.
        tree.reset();
        settings.reset();
        engine::input::Input::clear();
        ProfilesTest::TearDown();
    }
    std::unique_ptr<SettingsManager> settings;
    std::unique_ptr<engine::SceneTree> tree;
    Json table;
};

// Checks presence and order together: table sections come in table order and "Manette" closes the
// list.
TEST_F(PauseCommands, SectionsFollowTheAudienceAndTheTestModeThenTheGamepad) {
    struct Case {
        const char* audience;
        bool test_mode;
        std::vector<std::string> titles;
        std::vector<std::string> walking;  // labels of "À pied"
    };
    // Each row after the first changes one condition. Test mode adds "essais", whose context has
    // no "titre" and so shows its id; "enfant" adds "Pour les petits" and "adulte" adds "Coup de
    // poing", each at its place in the table and not at the end.
    const Case cases[] = {
        {"tout_public", false, {"À pied", "Manette"}, {"Sauter", "Courir (maintenir)", "Regarder", "Sans touche"}},
        {"tout_public", true, {"À pied", "essais", "Manette"}, {"Sauter", "Courir (maintenir)", "Regarder", "Sans touche"}},
        {"enfant", false, {"À pied", "Manette"}, {"Sauter", "Courir (maintenir)", "Pour les petits", "Regarder", "Sans touche"}},
        {"adulte", false, {"À pied", "Manette"}, {"Sauter", "Courir (maintenir)", "Coup de poing", "Regarder", "Sans touche"}},
    };
    for (const Case& c : cases) {
        const std::vector<Section> sections = PauseCommandsPage::entries(table, c.audience, c.test_mode);
        EXPECT_EQ(titles(sections), c.titles) << c.audience << " " << c.test_mode;
        std::vector<std::string> labels;
        for (const Line& l : sections.front().lines) labels.push_back(l.label);
        EXPECT_EQ(labels, c.walking) << c.audience;
    }
}

TEST_F(PauseCommands, KeysAreTheBoundOnesAndAnEntryWithoutKeyIsUnassigned) {
    const std::vector<Section> sections = PauseCommandsPage::entries(table, "enfant", false);
    struct Expect {
        const char* keys;
        const char* label;
    };
    // Three ways to a key text: the key bound to an action ("jump" gives "Espace"), a key named in
    // the table ("Space" also gives "Espace"), and a mouse entry, which reads "Souris" whatever
    // the gesture.
    const Expect walking[] = {{"Espace", "Sauter"},
                              {"Maj", "Courir (maintenir)"},
                              {"Espace", "Pour les petits"},
                              {"Souris", "Regarder"},
                              {"non attribuée", "Sans touche"}};
    // Stops the test on a wrong count, since the loop and the fixed indexes 3 and 4 below rely on
    // five lines.
    ASSERT_EQ(sections.front().lines.size(), std::size(walking));
    for (size_t i = 0; i < std::size(walking); ++i) {
        EXPECT_EQ(sections.front().lines[i].keys, walking[i].keys) << i;
        EXPECT_EQ(sections.front().lines[i].label, walking[i].label) << i;
    }
    // The entry without a key has no face to draw; the mouse gesture is a mouse face.
    EXPECT_TRUE(sections.front().lines[4].glyphs.empty());
    // The gesture "bouger" from the table travels in the glyph's third field, while the visible
    // text stays "Souris".
    EXPECT_EQ(sections.front().lines[3].glyphs, (std::vector<KeyGlyph>{{"mouse", "Souris", "bouger"}}));
    const Section& pad = sections.back();
    EXPECT_EQ(pad.title, "Manette");
    // The page test below counts cells back from the end of the grid and depends on these six
    // lines.
    ASSERT_EQ(pad.lines.size(), 6U);
    EXPECT_EQ(pad.lines.front().label, "Menu");
    EXPECT_EQ(pad.lines.front().glyphs, (std::vector<KeyGlyph>{{"pad", "Start", ""}}));
    EXPECT_EQ(pad.lines.back().keys, "Croix droite");
    EXPECT_EQ(pad.lines.back().label, "Phares");
    // No table: only the gamepad.
    EXPECT_EQ(titles(PauseCommandsPage::entries(Json::object(), "enfant", false)), std::vector<std::string>{"Manette"});
}

TEST_F(PauseCommands, ThePageShowsARemappedKeyAndTheTestEntriesAtTheNextRefresh) {
    tree = std::make_unique<engine::SceneTree>();
    tree->root()->emplace_child<ContentPolicy>()->set_kind("tout_public");
    PauseMenu* menu = tree->root()->emplace_child<PauseMenu>();
    // The first opening builds the menu, so the table is handed over after it and the page is
    // opened again before its cells are read.
    menu->open("aide");
    menu->commands_page().set_table(table);
    menu->open("aide");
    EXPECT_EQ(menu->_page_title()->text(), "Commandes");
    // Reads the grid afresh at each call, so the same lambda serves before and after the settings
    // change. A child that is neither a label nor a key face adds no cell.
    const auto cells = [menu] {
        std::vector<std::string> out;
        ui::GridContainer* grid = menu->commands_page().grid();
        for (size_t i = 0; i < grid->child_count(); ++i) {
            // Key faces read "[keys]", text cells their text.
            if (auto* l = dynamic_cast<ui::Label*>(grid->child(i))) out.push_back(l->text());
            if (auto* v = dynamic_cast<KeyCapsuleView*>(grid->child(i))) {
                EXPECT_TRUE(v->bare());
                out.push_back("[" + v->keys_text() + "]");
            }
        }
        return out;
    };
    const std::vector<std::string> first = cells();
    ASSERT_GE(first.size(), 3U);
    EXPECT_EQ(first[0], "À pied");
    EXPECT_EQ(first[1], "[Espace]");
    EXPECT_EQ(first[2], "Sauter");
    EXPECT_NE(std::find(first.begin(), first.end(), "non attribuée"), first.end());
    EXPECT_EQ(std::find(first.begin(), first.end(), "essais"), first.end());

    // The menu is not reopened and no frame runs between these two changes and the second reading,
    // so the grid has to be up to date by then.
    settings->remap_action("jump", engine::input::InputEvent::key('j', engine::input::scancode_of_char('j'), true));
    settings->set_test_mode(true);
    const std::vector<std::string> after = cells();
    EXPECT_EQ(after[1], "[J]");
    EXPECT_NE(std::find(after.begin(), after.end(), "essais"), after.end());
    // The gamepad section ends the grid with one title cell and six lines of two cells, 1 + 6 * 2
    // = 13. Its title is therefore 13 cells from the end and its first key face 12.
    EXPECT_EQ(after[after.size() - 13], "Manette");
    EXPECT_EQ(after[after.size() - 12], "[Start]");
}

// Runs on the real data file instead of TABLE, so a context added to or renamed in that file has
// to be changed here too.
TEST_F(PauseCommands, TheShippedTableListsEveryContextOnThePage) {
    const std::vector<Section> sections = PauseCommandsPage::entries(
        KeyHelpTable::load_table(std::filesystem::path(BRUMALINE_DATA_DIR) / "aide_touches.json"), "tout_public",
        false);
    EXPECT_EQ(titles(sections),
              (std::vector<std::string>{"À pied", "En voiture", "Tram, bus, train", "À la nage", "Menus", "Manette"}));
    for (const Section& s : sections) {
        // Stricter than the test table: here an entry without a key to draw is an error, so an
        // action named in the file needs a binding.
        for (const Line& l : s.lines) EXPECT_FALSE(l.glyphs.empty()) << s.title << ": " << l.label;
    }
    EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace game
