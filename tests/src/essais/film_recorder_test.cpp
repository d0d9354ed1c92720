/*
 * Checks the film recorder's static helpers: the period and width read from command-line
 * arguments, the names of folders and frames, and the scaling of a picture. Each test compares
 * plain return values, so no film has to be running. The scaling test feeds on striped pictures,
 * where blending neighbouring columns shows up directly in the pixel values.
 */
#include <gtest/gtest.h>

#include "src/essais/film_recorder.h"

using namespace game;
using engine::os::UserArgs;

namespace {

TEST(FilmRecorder, PeriodFromTheFirstFilmArgument) {
    // The value must follow "--film" directly, so "--film-taille" does not set a period, and with
    // two arguments the first one counts.
    const struct {
        std::vector<std::string> args;
        double period;
    } cases[] = {
        {{}, 0.0},
        {{"--film"}, 0.5},
        {{"--film=2"}, 2.0},
        {{"--film=0"}, 0.0},
        {{"--film=-1"}, 0.0},
        {{"--film=vite"}, 0.0},
        {{"--film-taille=640"}, 0.0},
        {{"--film=0.25", "--film"}, 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args.front());
        EXPECT_DOUBLE_EQ(FilmRecorder::period_from_args(UserArgs(c.args)), c.period);
    }
}

TEST(FilmRecorder, WidthKeptWithinItsBounds) {
    EXPECT_EQ(FilmRecorder::width_from_args(UserArgs()), 960);
    EXPECT_EQ(FilmRecorder::width_from_args(UserArgs({"--film-taille=640"})), 640);
    EXPECT_EQ(FilmRecorder::width_from_args(UserArgs({"--film-taille=100"})), 160);
    EXPECT_EQ(FilmRecorder::width_from_args(UserArgs({"--film-taille=5000"})), 3840);
    // Text that is no number ends at the lower bound; the default of 960 is for an absent
    // argument.
    EXPECT_EQ(FilmRecorder::width_from_args(UserArgs({"--film-taille=large"})), 160);
}

TEST(FilmRecorder, FolderAndFrameNames) {
    EXPECT_EQ(FilmRecorder::folder_name("captures"), "captures");
    EXPECT_EQ(FilmRecorder::folder_name("tram_ride,bus-1"), "tram_ride_bus-1");
    // One character, however many bytes it takes, gives one "_".
    EXPECT_EQ(FilmRecorder::folder_name("é"), "_");
    EXPECT_EQ(FilmRecorder::folder_name("pont à l'île"), "pont___l__le");
    EXPECT_EQ(FilmRecorder::folder_name(""), "film");
    EXPECT_EQ(FilmRecorder::frame_name(500), "0000500.jpg");
    // Numbers are padded to seven digits, and a longer one is kept whole.
    EXPECT_EQ(FilmRecorder::frame_name(12345678), "12345678.jpg");
}

engine::render::Image stripes(int width, int height) {
    engine::render::Image img{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Even columns hold 0 and odd ones 200, in all four channels.
            const uint8_t v = x % 2 == 0 ? 0 : 200;
            for (int c = 0; c < 4; ++c) img.rgba[(static_cast<size_t>(y) * width + x) * 4 + c] = v;
        }
    }
    return img;
}

TEST(FilmRecorder, FramesScaledDownOnlyWhenWider) {
    const engine::render::Image narrow = stripes(100, 50);
    const engine::render::Image kept = FilmRecorder::fit_width(narrow, 960);
    EXPECT_EQ(kept.width, 100);
    EXPECT_EQ(kept.rgba, narrow.rgba);
    // Halving blends each pair of columns.
    const engine::render::Image half = FilmRecorder::fit_width(stripes(200, 101), 100);
    EXPECT_EQ(half.width, 100);
    EXPECT_EQ(half.height, 51);  // 100 × 101 / 200, rounded
    EXPECT_EQ(half.rgba.size(), 100u * 51u * 4u);
    // First channel of the eleventh pixel in the top row: (0 + 200) / 2 = 100.
    EXPECT_EQ(half.rgba[4 * 10], 100);
    // A frame never shrinks to nothing.
    EXPECT_EQ(FilmRecorder::fit_width(stripes(4000, 2), 160).height, 1);
}

}  // namespace
