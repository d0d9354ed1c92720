// The gallery's command line: the first argument with a prefix wins, and no name prefix may lead
// a capture out of the captures folder.
#include "src/vehicles/scenarios/car_gallery_options.h"

#include <gtest/gtest.h>

namespace game {
namespace {

// Each refused name falls back to "voitures" with exactly one warning, so a bad argument still
// gives a usable prefix. Both slash kinds count as separators, and ".." is refused even inside a
// word, as in "a..b".
TEST(CarGalleryOptionsTest, ANameThatCouldLeaveTheCapturesFolderIsRefused) {
    struct Case {
        const char* arg;
        const char* name;
        size_t warnings;
    };
    const Case cases[] = {
        {"--galerie-nom=essai", "essai", 0},
        {"--galerie-nom=nuit_2", "nuit_2", 0},
        {"--galerie-nom=../../etc/x", "voitures", 1},
        {"--galerie-nom=a/b", "voitures", 1},
        {"--galerie-nom=a\\b", "voitures", 1},
        {"--galerie-nom=..", "voitures", 1},
        {"--galerie-nom=a..b", "voitures", 1},
        {"--galerie-nom=", "voitures", 1},
    };
    for (const Case& c : cases) {
        // Names the argument in a failure message, since all the rows share the same two checks.
        SCOPED_TRACE(c.arg);
        const CarGalleryOptions o = CarGalleryOptions::parse({c.arg});
        EXPECT_EQ(o.name, c.name);
        EXPECT_EQ(o.warnings.size(), c.warnings);
    }
}

TEST(CarGalleryOptionsTest, ListsPlaceAndTheFirstArgumentWin) {
    const CarGalleryOptions o = CarGalleryOptions::parse(
        {"--galerie=parked/mini", "--galerie=citadine", "--galerie-vues=av34,,lod", "--galerie-ambiances=nuit,brume",
         "--galerie-lieu=-12.5,40", "--galerie-nom=un", "--galerie-nom=deux"});
    // A repeated prefix is ignored, not appended to the list, so "citadine" stays unwanted below.
    EXPECT_EQ(o.models, std::vector<std::string>{"parked/mini"});
    EXPECT_TRUE(o.wants_model("parked/mini"));
    EXPECT_FALSE(o.wants_model("citadine"));
    // Lists split at commas and drop empty items: "av34,,lod" gives two views, not three.
    EXPECT_EQ(o.views, (std::vector<std::string>{"av34", "lod"}));
    EXPECT_EQ(o.moods, (std::vector<std::string>{"nuit", "brume"}));
    ASSERT_TRUE(o.place.has_value());
    EXPECT_FLOAT_EQ(o.place->x, -12.5f);
    EXPECT_FLOAT_EQ(o.place->y, 40.0f);
    EXPECT_EQ(o.name, "un");

    const CarGalleryOptions plain = CarGalleryOptions::parse({});
    // Without "--galerie" there is no filter on models, so any name asked for is wanted.
    EXPECT_TRUE(plain.wants_model("police"));
    EXPECT_EQ(plain.moods, std::vector<std::string>{"jour"});
    EXPECT_EQ(plain.name, "voitures");
    // One number, or something else than numbers: the player's position is used.
    EXPECT_FALSE(CarGalleryOptions::parse({"--galerie-lieu=12"}).place.has_value());
    // A third number voids the whole place; the first two are not kept.
    EXPECT_FALSE(CarGalleryOptions::parse({"--galerie-lieu=1,2,3"}).place.has_value());
    // One unreadable half voids the place too, so no half-filled position comes out.
    EXPECT_FALSE(CarGalleryOptions::parse({"--galerie-lieu=1,deux"}).place.has_value());
}

}  // namespace
}  // namespace game
