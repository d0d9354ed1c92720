/*
 * Checks how the credits file becomes text, from a single entry up to the whole credits page. The
 * plain tests call static functions on values built in place and need no folder or scene. The
 * fixture tests first write credits.json into the data folder, then read it back, either directly
 * as sections or through a real PauseMenu whose labels are collected. Damaged input is judged
 * twice: by what is left out of the result and by the warnings the base fixture gathered.
 */
#include "src/ui/credits_data.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "src/ui/pause_menu.h"
#include "tests/src/profiles/profiles_fixture.h"

namespace game {
namespace {

using engine::io::Json;

class CreditsDataTest : public ProfilesTest {
protected:
    void write_credits(const std::string& text) { write_file(data_dir() / "credits.json", text); }
    // Counts warnings that contain the text, not its occurrences: one warning holding it twice
    // still adds one.
    [[nodiscard]] int count_warnings(std::string_view part) const {
        int n = 0;
        for (const std::string& w : warnings) n += w.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    // The texts and styles of the credits page, as the menu builds it.
    [[nodiscard]] std::vector<std::pair<std::string, std::string>> page_lines() {
        // The tree owns the menu and dies with this call, so the texts leave as copied strings
        // rather than as label pointers.
        auto tree = std::make_unique<engine::SceneTree>();
        auto* menu = tree->root()->emplace_child<PauseMenu>();
        menu->open("credits");
        std::vector<std::pair<std::string, std::string>> out;
        engine::ui::BoxContainer* body = menu->page_body("credits");
        for (size_t i = 0; i < body->child_count(); ++i) {
            // Children that are not labels are passed over; the result keeps child order.
            const auto* l = dynamic_cast<const engine::ui::Label*>(body->child(i));
            if (l) out.emplace_back(l->text(), l->theme_type_variation());
        }
        menu->close();
        return out;
    }
};

TEST(CreditsData, DisplayAuthorDropsOnlyAToolsPart) {
    // The cut needs an opening parenthesis with tools/ somewhere after it. It starts at that
    // parenthesis even when tools/ stands outside the pair: "A (b) puis tools/c" gives "A".
    const std::pair<const char*, const char*> cases[] = {
        {"Le studio (script tools/affiches.py)", "Le studio"},
        {"JCDecaux (JCDecaux Developer)", "JCDecaux (JCDecaux Developer)"},
        {"Sans parenthèse tools/x", "Sans parenthèse tools/x"},
        {"A (b) puis tools/c", "A"},
        {"", ""},
    };
    for (const auto& [author, shown] : cases) EXPECT_EQ(CreditsData::display_author(author), shown) << author;
}

TEST(CreditsData, DetailSkipsEmptyAndRepeatedItems) {
    // The order is author, licence, attribution. The author is shortened before the comparison, so
    // "X (tools/y)" becomes "X", the equal attribution is dropped, and "X · L" remains. An author
    // that is a number counts as absent.
    const std::pair<Json, const char*> cases[] = {
        {Json{{"nom", "n"}, {"auteur", "A"}, {"licence", "L"}, {"attribution", "T"}}, "A · L · T"},
        {Json{{"auteur", "Même"}, {"attribution", "Même"}}, "Même"},
        {Json{{"auteur", "X (tools/y)"}, {"attribution", "X"}, {"licence", "L"}}, "X · L"},
        {Json{{"nom", "Seul"}}, ""},
        {Json{{"auteur", 3}, {"licence", "L"}}, "L"},
    };
    for (const auto& [entry, text] : cases) EXPECT_EQ(CreditsData::detail(entry), text) << entry.dump();
}

TEST(CreditsData, NoticeNamesOdblAndJoinsDataSectionsInFileOrder) {
    const Json sections = Json::parse(R"([
        {"id": "donnees", "entrees": [{"attribution": "Carte OSM", "licence": "ODbL 1.0"},
                                       {"attribution": "Vélos", "licence": "Licence Ouverte"},
                                       {"nom": "sans attribution", "licence": "ODbL 1.0"}]},
        {"id": "jeu", "entrees": [{"attribution": "Pas ici", "licence": "ODbL 1.0"}]},
        {"id": "donnees", "entrees": [{"attribution": "Trams", "licence": "ODbL"}]}
    ])");
    // Only an ODbL licence is named after its attribution, so "Vélos" stands bare. The third
    // section shares the id "donnees" and is joined on, while "jeu" between them adds nothing.
    EXPECT_EQ(CreditsData::notice(sections), "Carte OSM (ODbL 1.0) · Vélos · Trams (ODbL)");
    EXPECT_EQ(CreditsData::notice(Json::array()), "");
}

TEST_F(CreditsDataTest, UnreadableFilesGiveNoSectionAndWarnOnce) {
    EXPECT_TRUE(CreditsData::sections().empty());  // no file at all: nothing, and quietly
    EXPECT_TRUE(warnings.empty());
    for (const char* text : {"", "{pas du json", "[1, 2]"}) {
        write_credits(text);
        EXPECT_TRUE(CreditsData::sections().empty()) << text;
    }
    // Readable JSON without a "sections" key also gives nothing, but must not add to the count of
    // unreadable files below.
    write_credits(R"({"autre": 1})");
    EXPECT_TRUE(CreditsData::sections().empty());
    // The two damaged texts share the path: named once.
    EXPECT_EQ(count_warnings("CreditsData : fichier illisible ("), 1);
}

TEST_F(CreditsDataTest, SectionsAndEntriesThatAreNotObjectsAreSkipped) {
    write_credits(R"({"sections": [3, {"id": "a", "titre": "A", "entrees": ["x", {"nom": "n"}]}]})");
    const Json s = CreditsData::sections();
    ASSERT_EQ(s.size(), 1u);
    ASSERT_EQ(s[0]["entrees"].size(), 1u);
    EXPECT_EQ(s[0]["entrees"][0]["nom"], "n");
    // One warning for the number 3 among the sections, one for the string "x" among the entries.
    EXPECT_EQ(count_warnings("CreditsData : entrée ignorée ("), 2);
}

TEST_F(CreditsDataTest, PageListsTheOpeningLineThenSectionsWithTheirEntries) {
    // The J delimiter is needed: the text contains a closing parenthesis followed by a quote,
    // after rues.py, which would end a plain raw string there.
    write_credits(R"J({"sections": [
        {"id": "jeu", "titre": "Brumaline", "entrees": [{"nom": "Code", "auteur": "Le studio"}, {"nom": "Seul"}]},
        {"id": "donnees", "titre": "Carte", "entrees": [
            {"nom": "Rues", "auteur": "OSM (tools/rues.py)", "licence": "ODbL 1.0", "attribution": "© OSM"}]}
    ]})J");
    // "Seul" has a name only, so no muted line follows it. The opening line carries the
    // attribution of the "donnees" section alone.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Carte et données : © OSM (ODbL 1.0).", ""},
        {"Brumaline", "SectionLabel"},
        {"Code", ""},
        {"Le studio", "MutedLabel"},
        {"Seul", ""},
        {"Carte", "SectionLabel"},
        {"Rues", ""},
        {"OSM · ODbL 1.0 · © OSM", "MutedLabel"},
    };
    EXPECT_EQ(page_lines(), expected);
}

TEST_F(CreditsDataTest, WithoutTheFileThePageIsEmpty) { EXPECT_TRUE(page_lines().empty()); }

}  // namespace
}  // namespace game
