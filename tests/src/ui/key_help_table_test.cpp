// The key-help table: its loading rules, the "Commandes" page's sections, the names of keys
// (keyboard, mouse and gamepad glyphs from the player's bindings) and the invite's short form.

#include "src/ui/key_help_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/input/keys.h"

namespace game {
namespace {

namespace in = engine::input;
using engine::io::Json;
using Section = KeyHelpTable::Section;

// Each test gets its own directory, a captured log and a small input map. The table cache, the
// input map and the log sink live outside the fixture, so setup fills them and teardown resets
// them; a test that touches one of them relies on both halves. Bindings differ on purpose: one
// action has a key and a pad button, others only a key, a mouse button or a stick, and one has
// none.
class KeyHelpTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's files.
        dir = std::filesystem::temp_directory_path() / ("brumaline_key_help_table_" + std::to_string(getpid()) + "_" +
                                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        // The sink captures the fixture, so it must be removed in TearDown before the fixture
        // goes. Everything above or below info level lands in `warnings`, so the counts checked
        // later would also rise on an error line.
        engine::log::set_sink([this](engine::log::Level level, bool, std::string_view line) {
            if (level != engine::log::Level::info) warnings.emplace_back(line);
        });
        // Without this, a table cached earlier in the same process could be returned instead of
        // the file a test writes.
        KeyHelpTable::clear_cache();
        in::InputMap& map = in::Input::map();
        map.add_action("jump");
        // With both a key and a pad button, this action shows which of the two is picked for the
        // device asked for.
        map.add_binding("jump", in::InputBinding::key(in::KEY_SPACE, in::SCANCODE_SPACE));
        map.add_binding("jump", in::InputBinding::joy_press(in::JoyButton::a));
        map.add_action("sprint");
        map.add_binding("sprint", in::InputBinding::key(in::KEY_LEFT_SHIFT, in::SCANCODE_LEFT_SHIFT));
        map.add_action("punch");
        map.add_binding("punch", in::InputBinding::mouse(in::MouseButton::left));
        map.add_action("steer_left");
        map.add_binding("steer_left", in::InputBinding::joy_direction(in::JoyAxis::left_x, -1.0f));
        // Known to the map but bound to nothing. This differs from "nulle_part", which the map
        // does not hold: the first still gets a line on the page, the second is left out.
        map.add_action("unbound");
        map.add_action("move_forward");
        // The key code and the scancode name different letters here. The glyph expected further
        // down is "Z", so the name must come from the key code.
        map.add_binding("move_forward", in::InputBinding::key('z', in::scancode_of_char('w')));
        map.add_action("move_back");
        map.add_binding("move_back", in::InputBinding::key('s', in::scancode_of_char('s')));
    }
    void TearDown() override {
        KeyHelpTable::clear_cache();
        in::Input::clear();
        engine::log::clear_sink();
        std::filesystem::remove_all(dir);
    }
    void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
    static Json entry(const char* text) { return Json::parse(text); }

    std::filesystem::path dir;
    std::vector<std::string> warnings;
};

TEST_F(KeyHelpTableTest, LoadingKeepsSoundContextsAndEntriesAndNormalisesTheLearningThreshold) {
    // Of the five contexts only the first survives: the others have an empty id, no "touches",
    // "touches" that is not an array, or are not objects. Inside it only "sauter" stays, since the
    // other entries lack an id, lack a label, have an empty label or are a bare number. The
    // version 2.7 is cut to 2.
    const Json t = KeyHelpTable::normalise(Json::parse(R"({"version": 2.7, "appris_apres": 0, "contextes": [
        {"id": "a_pied", "titre": "À pied", "remplace": true, "touches": [
            {"id": "sauter", "libelle": "Sauter", "action": "jump", "priorite": 2},
            {"id": "", "libelle": "Sans id"}, {"id": "muet"}, {"id": "vide", "libelle": ""}, 7]},
        {"id": "", "touches": []}, {"id": "sans_touches"}, {"id": "liste", "touches": {}}, "texte"]})"));
    ASSERT_EQ(t["contextes"].size(), 1U);
    const Json& walking = KeyHelpTable::context(t, "a_pied");
    EXPECT_EQ(walking["titre"], "À pied");
    EXPECT_EQ(walking["remplace"], true);  // other keys kept as they are
    ASSERT_EQ(walking["touches"].size(), 1U);
    EXPECT_EQ(walking["touches"][0]["priorite"], 2);
    EXPECT_EQ(t["version"], 2);
    EXPECT_TRUE(KeyHelpTable::context(t, "voiture").empty());

    struct Case {
        const char* value;
        int learned_after;
    };
    // Numbers below 1 are raised to 1, fractions are cut (2.9 gives 2), and a value that is not a
    // number falls back to 3.
    for (const Case& c : {Case{"0", 1}, Case{"-2", 1}, Case{"\"trois\"", 3}, Case{"2.9", 2}, Case{"5", 5}}) {
        const Json n = KeyHelpTable::normalise(Json::parse(std::string(R"({"contextes": [], "appris_apres": )") + c.value + "}"));
        EXPECT_EQ(KeyHelpTable::learned_after(n), c.learned_after) << c.value;
    }
    // An absent threshold takes the same default, 3, as an unreadable one.
    EXPECT_EQ(KeyHelpTable::learned_after(KeyHelpTable::normalise(Json::parse(R"({"contextes": []})"))), 3);
    // A root without "contextes", or one that is not an object, gives an empty table rather than a
    // partly filled one.
    EXPECT_TRUE(KeyHelpTable::normalise(Json::parse(R"({"contexte": []})")).empty());
    EXPECT_TRUE(KeyHelpTable::normalise(Json::parse("[1]")).empty());
}

TEST_F(KeyHelpTableTest, AMissingOrBrokenFileWarnsAndIsLookedForAgainNextTime) {
    const auto path = dir / "aide.json";
    EXPECT_TRUE(KeyHelpTable::load_table(path).empty());
    // The warning count is checked after each load. It rises by one each time, which shows that a
    // failed load is not cached and the file is tried again.
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_NE(warnings[0].find("KeyHelpTable : table absente (" + path.string() + ")"), std::string::npos)
        << warnings[0];
    write("aide.json", "{\"contextes\": [");
    EXPECT_TRUE(KeyHelpTable::load_table(path).empty());
    ASSERT_EQ(warnings.size(), 2U);
    EXPECT_NE(warnings[1].find("KeyHelpTable : table illisible (" + path.string() + ")"), std::string::npos)
        << warnings[1];
    // Valid JSON without "contextes" is refused as well, and it warns like a missing or broken
    // file.
    write("aide.json", R"({"autre": 1})");
    EXPECT_TRUE(KeyHelpTable::load_table(path).empty());
    EXPECT_EQ(warnings.size(), 3U);

    write("aide.json", R"({"contextes": [{"id": "a", "touches": []}]})");
    EXPECT_EQ(KeyHelpTable::load_table(path)["contextes"].size(), 1U);
    // Read once: a later change of the file is not seen until the cache is cleared.
    write("aide.json", R"({"contextes": []})");
    EXPECT_EQ(KeyHelpTable::load_table(path)["contextes"].size(), 1U);
    EXPECT_EQ(warnings.size(), 3U);
}

TEST_F(KeyHelpTableTest, CommandSectionsKeepOneLinePerPressAndTextWithinASection) {
    // The raw string needs the `j` delimiter because the label "Courir (maintenir)" contains a
    // closing parenthesis followed by a quote, which would end a plain raw string.
    const Json t = KeyHelpTable::normalise(Json::parse(R"j({"contextes": [
        {"id": "a_pied", "titre": "À pied", "touches": [
            {"id": "sauter", "libelle": "Sauter", "action": "jump", "si": ["invite", "!course"], "bandeau": false},
            {"id": "sauter_bis", "libelle": "Sauter", "action": "jump"},
            {"id": "bondir", "libelle": "Bondir", "action": "jump", "commandes": true},
            {"id": "courir", "libelle": "Courir", "libelle_long": "Courir (maintenir)", "action": "sprint"},
            {"id": "frapper", "libelle": "Frapper", "action": "punch", "permis": "violence"},
            {"id": "voler", "libelle": "Voler", "action": "jump", "permis": "voler_en_rond"},
            {"id": "petits", "libelle": "Petits", "touche": "Escape", "profils": ["enfant"]},
            {"id": "fantome", "libelle": "Fantôme", "action": "nulle_part"},
            {"id": "rien", "libelle": "Rien"},
            {"id": "essai", "libelle": "Essai", "touche": "F1", "mode_test": true},
            {"id": "libre", "libelle": "Libre", "action": "unbound"}]},
        {"id": "transport", "touches": [{"id": "sauter", "libelle": "Sauter", "action": "jump"}]},
        {"id": "bandeau", "bandeau_seul": true, "touches": [{"id": "x", "libelle": "X", "action": "jump"}]},
        {"id": "vide", "titre": "Vide", "touches": [{"id": "y", "libelle": "Y", "action": "nulle_part"}]}]})j"));
    // Reduces a section to its line ids, in order, so one comparison checks both the filtering and
    // the order.
    const auto ids = [](const Section& s) {
        std::vector<std::string> out;
        for (const auto& l : s.lines) out.push_back(l.id);
        return out;
    };
    struct Case {
        const char* kind;
        bool test_mode;
        std::vector<std::string> walking;
    };
    // "sauter_bis" repeats both the press and the text of "sauter" and is dropped, while "bondir"
    // shares only the press and stays. "frapper" needs a permission that only "adulte" has here,
    // "petits" is limited to "enfant", and "essai" appears only in test mode. "voler", "fantome"
    // and "rien" show up for no kind: a permission none of them has, an unknown action, and
    // nothing to press.
    for (const Case& c : {
             Case{"tout_public", false, {"sauter", "bondir", "courir", "libre"}},
             Case{"adulte", false, {"sauter", "bondir", "courir", "frapper", "libre"}},
             Case{"enfant", true, {"sauter", "bondir", "courir", "petits", "essai", "libre"}},
         }) {
        const std::vector<Section> sections = KeyHelpTable::commands_sections(t, c.kind, false, c.test_mode);
        // Four contexts give two sections: the one marked "bandeau_seul" is left out, and "vide"
        // goes because its only line names an unknown action.
        ASSERT_EQ(sections.size(), 2U) << c.kind;
        EXPECT_EQ(sections[0].title, "À pied");
        EXPECT_EQ(ids(sections[0]), c.walking) << c.kind;
        // The same press in another section stays there; a section without title takes its id.
        EXPECT_EQ(sections[1].title, "transport");
        EXPECT_EQ(ids(sections[1]), std::vector<std::string>{"sauter"});
    }
    // The indices below follow the "enfant" row above: 2 is "courir", 3 "petits", 4 "essai" and 5
    // "libre".
    const std::vector<Section> sections = KeyHelpTable::commands_sections(t, "enfant", false, true);
    const auto& lines = sections[0].lines;
    // The long label wins over the short one on this page.
    EXPECT_EQ(lines[2].label, "Courir (maintenir)");
    EXPECT_EQ(lines[3].keys, "Échap");
    EXPECT_EQ(lines[4].keys, "F1");
    EXPECT_EQ(lines[5].keys, "non attribuée");
    EXPECT_TRUE(lines[5].glyphs.empty());
}

TEST_F(KeyHelpTableTest, GlyphsNameTheBoundKeysForTheDeviceMeant) {
    struct Case {
        const char* entry;
        bool pad;
        std::vector<KeyGlyph> glyphs;
    };
    // The pad flag is a preference: a pad binding is chosen when there is one, otherwise the key
    // is shown, and an action bound only to a stick shows the stick even without the flag. A list
    // in "actions" replaces "action" for glyphs, so "jump" beside ["unbound"] gives nothing. Names
    // in "manette" replace the bound button, but only when the pad is meant.
    const Case cases[] = {
        {R"({"action": "jump"})", false, {{"key", "Espace", ""}}},
        {R"({"action": "jump"})", true, {{"pad", "A", ""}}},
        {R"({"action": "sprint"})", true, {{"key", "Maj", ""}}},  // no pad binding: the key
        {R"({"action": "punch"})", false, {{"mouse", "Clic gauche", "gauche"}}},
        {R"({"action": "steer_left"})", false, {{"pad", "Stick gauche", ""}}},
        {R"({"actions": ["move_forward", "move_back"]})", false, {{"key", "Z", ""}, {"key", "S", ""}}},
        {R"({"action": "jump", "actions": ["jump"], "touche": "Space"})", false,
         {{"key", "Espace", ""}, {"key", "Espace", ""}}},  // a fixed key is listed as it is
        {R"({"action": "jump", "actions": ["unbound"]})", false, {}},
        {R"({"action": "nulle_part"})", false, {}},
        {R"({"touche": "Kp Enter", "touches": ["PageUp", "F5"]})", false,
         {{"key", "Entrée", ""}, {"key", "Page ↑", ""}, {"key", "F5", ""}}},
        {R"({"souris": "molette"})", false, {{"mouse", "Molette", "molette"}}},
        {R"({"souris": "tourner"})", false, {{"mouse", "Souris", "tourner"}}},
        {R"({"action": "jump", "manette": ["LB", "Y"]})", true, {{"pad", "LB", ""}, {"pad", "Y", ""}}},
        {R"({"action": "jump", "manette": ["LB"]})", false, {{"key", "Espace", ""}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyHelpTable::glyphs(entry(c.entry), c.pad), c.glyphs) << c.entry << " pad " << c.pad;
    }
    // Glyph texts are joined by single spaces, with the mouse after the keys.
    EXPECT_EQ(KeyHelpTable::keys_text(entry(R"({"actions": ["move_forward", "move_back"], "souris": "gauche"})")),
              "Z S Clic gauche");
    // An action without a binding gives no glyph, yet its text is a visible phrase, so the line is
    // not left blank.
    EXPECT_EQ(KeyHelpTable::keys_text(entry(R"({"action": "unbound"})")), "non attribuée");
    EXPECT_TRUE(KeyHelpTable::action_glyph("nulle_part").empty());
    // The unknown action rules the entry out even though it also names a fixed key.
    EXPECT_FALSE(KeyHelpTable::entry_available(entry(R"({"action": "nulle_part", "touche": "F1"})")));
    EXPECT_FALSE(KeyHelpTable::entry_available(entry(R"({"id": "rien"})")));
    EXPECT_TRUE(KeyHelpTable::entry_available(entry(R"({"souris": "bouger"})")));
    // The signature tells presses apart by kind. Action names come first, "action" before
    // "actions", and a fixed key beside them is ignored; fixed keys count only when no action is
    // named.
    EXPECT_EQ(KeyHelpTable::press_signature(entry(R"({"action": "a", "actions": ["b"], "touche": "T"})")), "a:a,b");
    EXPECT_EQ(KeyHelpTable::press_signature(entry(R"({"touche": "T", "touches": ["U"]})")), "t:T,U");
    EXPECT_EQ(KeyHelpTable::press_signature(entry(R"({"souris": "bouger"})")), "s:bouger");
}

TEST_F(KeyHelpTableTest, AnInvitesShortFormIsWhatFollowsItsKeyCutAndCapitalised) {
    struct Case {
        const char* text;
        const char* short_form;
    };
    // The text up to " : " is dropped only when that separator comes early, then the rest is
    // trimmed and capitalised, including accented letters. Shortening happens inside a
    // parenthesis, at a word's end, and the closing parenthesis is put back after the ellipsis; a
    // long text without one stays whole.
    for (const Case& c : {
             Case{"E : monter (ligne 2 → Gare maritime)", "Monter (ligne 2 → Gare…)"},
             Case{"e : parler à Léa", "Parler à Léa"},
             Case{"Une phrase bien longue : suite", "Une phrase bien longue : suite"},  // " : " past 12
             Case{"E :   écouter  ", "Écouter"},
             Case{"E : monter dans la voiture garée là-bas", "Monter dans la voiture garée là-bas"},  // no parenthesis
             Case{"", ""},
         }) {
        EXPECT_EQ(KeyHelpTable::short_invite(c.text), c.short_form) << c.text;
    }
    const std::vector<std::string> bar{"Tab : Téléphone", "E : Parler à Léa"};
    // This differs from the second bar line only in letter case, so it counts as already shown.
    EXPECT_FALSE(KeyHelpTable::line_wanted("e : parler à Léa", bar));
    EXPECT_TRUE(KeyHelpTable::line_wanted("E : parler à Tom", bar));
    // An empty line is refused even when the bar has nothing in it.
    EXPECT_FALSE(KeyHelpTable::line_wanted("", {}));
    EXPECT_TRUE(KeyHelpTable::line_wanted("E : parler à Léa", {}));
}

}  // namespace
}  // namespace game
