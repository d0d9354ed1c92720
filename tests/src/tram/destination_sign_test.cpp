// The destination signs: badge and number colours, the front and rear layouts, fitting the
// destination to its room, and the amber's night gain shared by every sign in the scene.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/core/scene_tree.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/render/render_server.h"
#include "src/tram/destination_sign.h"
#include "tests/support/null_renderer_fixture.h"

namespace game {
namespace {

class DestinationSignTest : public NullRendererTest {
protected:
    void SetUp() override {
        NullRendererTest::SetUp();
        DestinationSign::clear();
    }
    void TearDown() override {
        tree.reset();
        DestinationSign::clear();
        engine::os::UserArgs::set_current({});
        engine::os::Folders::reset();
        NullRendererTest::TearDown();
    }
    DestinationSign& add_sign(bool front = true) {
        DestinationSign::Settings s;
        s.front = front;
        return *tree->root()->emplace_child<DestinationSign>(s);
    }
    [[nodiscard]] glm::vec4 colour_of(const engine::Material& m) const {
        return server->material_get_standard(m.id())->albedo_color;
    }
    // The demo data folder, for the sign's typeface; false when the demo city is not generated.
    static bool use_demo_font() {
        if (!std::filesystem::exists(BRUMALINE_DATA_DIR "/" + std::string(DestinationSign::FONT))) return false;
        engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
        engine::os::Folders::reset();
        return true;
    }

    std::unique_ptr<engine::SceneTree> tree = std::make_unique<engine::SceneTree>();
};

TEST(DestinationSignFit, ATextTooWideIsNarrowedThenShrunk) {
    struct Case {
        float wide, room;
        glm::vec2 want;
    };
    const Case cases[] = {
        {1.0f, 1.3f, {1.0f, 1.0f}},             // fits
        {1.3f, 1.3f, {1.0f, 1.0f}},             // exactly
        {1.2f, 1.0f, {0.8333333f, 1.0f}},       // only narrowed
        {1.0f / 0.72f, 1.0f, {0.72f, 1.0f}},    // narrowed to the limit
        {2.0f, 1.0f, {0.5f, 0.6944444f}},       // narrowed to 72 %, then shrunk evenly
    };
    for (const Case& c : cases) {
        const glm::vec2 s = DestinationSign::fit_scale(c.wide, c.room);
        EXPECT_NEAR(s.x, c.want.x, 1e-5f) << c.wide;
        EXPECT_NEAR(s.y, c.want.y, 1e-5f) << c.wide;
        EXPECT_LE(c.wide * s.x, c.room + 1e-5f);
    }
}

TEST_F(DestinationSignTest, TheBadgeCarriesTheLineColourAndAReadableNumber) {
    DestinationSign& front = add_sign();
    EXPECT_FALSE(front.built());
    EXPECT_EQ(front.displayed(), "");
    front.show_route("2", {1.0f, 0.95f, 0.55f, 1.0f}, "Gare de Pont Rousseau");
    ASSERT_TRUE(front.built());
    EXPECT_EQ(front.displayed(), "Gare de Pont Rousseau");
    EXPECT_EQ(colour_of(*front.badge()->material_override()), glm::vec4(1.0f, 0.95f, 0.55f, 1.0f));
    EXPECT_TRUE(server->material_get_standard(front.badge()->material_override()->id())->unshaded);
    EXPECT_EQ(front.number_label()->modulate(), glm::vec4(0, 0, 0, 1));  // light yellow: black
    EXPECT_EQ(front.number_label()->text(), "2");
    EXPECT_TRUE(front.badge()->is_visible());
    EXPECT_NEAR(front.badge()->position().x, -0.69f, 1e-4f);
    const glm::vec2 room = front.destination_room();
    EXPECT_NEAR(room.x, -0.4548f, 1e-4f);
    EXPECT_NEAR(room.y, 0.8496f, 1e-4f);
    // The panel: dark and lit, shared with every other sign.
    const auto* panel = server->material_get_standard(front.panel()->material_override()->id());
    EXPECT_FALSE(panel->unshaded);
    EXPECT_FLOAT_EQ(panel->roughness, 0.35f);

    DestinationSign& rear = add_sign(false);
    rear.show_route("1", {0.0f, 0.4f, 0.15f, 1.0f}, "Ranzay");
    EXPECT_EQ(rear.displayed(), "");                                  // the badge alone
    EXPECT_EQ(rear.number_label()->modulate(), glm::vec4(1.0f));      // dark green: white
    EXPECT_FLOAT_EQ(rear.badge()->position().x, 0.0f);                // centred
    EXPECT_EQ(rear.panel()->material_override(), front.panel()->material_override());
    // The same colour, the same badge material; an empty number hides the badge.
    DestinationSign& other = add_sign();
    other.show_route("", {0.0f, 0.4f, 0.15f, 1.0f}, "Ranzay");
    EXPECT_EQ(other.badge()->material_override(), rear.badge()->material_override());
    EXPECT_FALSE(other.badge()->is_visible());
    EXPECT_EQ(DestinationSign::html({0.0f, 0.4f, 0.15f, 1.0f}), "006626ff");
}

TEST_F(DestinationSignTest, TheAmberBrightensAtNightOnEverySignInTheScene) {
    DestinationSign& a = add_sign();
    DestinationSign& b = add_sign();
    a.show_route("1", glm::vec4(1.0f), "Beaujoire");
    b.show_route("3", glm::vec4(1.0f), "Neustrie");
    const glm::vec4 day = glm::vec4(DestinationSign::AMBER, 1.0f) * 0.85f;
    EXPECT_EQ(colour_of(*a.destination_label()->text_material()), day);
    DestinationSign::set_night(0.5f);
    const glm::vec4 dusk = glm::vec4(DestinationSign::AMBER, 1.0f) * 1.075f;
    for (const DestinationSign* s : {&a, &b}) {
        const glm::vec4 c = colour_of(*s->destination_label()->text_material());
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(c[i], dusk[i], 1e-5f);
    }
    // A move of the level under 0.01 of gain changes nothing.
    DestinationSign::set_night(0.505f);
    EXPECT_FLOAT_EQ(DestinationSign::gain(), 1.075f);
    DestinationSign::set_night(2.0f);  // clamped to full night
    EXPECT_FLOAT_EQ(DestinationSign::gain(), 1.3f);
    // A sign built later takes the current gain.
    DestinationSign& late = add_sign();
    late.show_route("2", glm::vec4(1.0f), "Orvault");
    EXPECT_NEAR(colour_of(*late.destination_label()->text_material()).r, 1.3f, 1e-5f);
}

TEST_F(DestinationSignTest, ALongDestinationIsFittedToItsRoom) {
    if (!use_demo_font()) GTEST_SKIP() << "demo city not generated";
    DestinationSign& sign = add_sign();
    sign.show_route("1", glm::vec4(1.0f), "Jamet");
    const engine::Label3D& label = *sign.destination_label();
    const float room = sign.destination_room().y - sign.destination_room().x;
    ASSERT_GT(label.measure_width("Jamet"), 0.0f);
    EXPECT_LT(label.measure_width("Jamet"), room);
    EXPECT_FLOAT_EQ(label.transform().basis[0].x, 1.0f);
    ASSERT_NE(label.mesh(), nullptr);  // drawn

    const char* longer = "François Mitterrand / Jamet par Commerce";
    sign.show_route("1", glm::vec4(1.0f), longer);
    const float wide = label.measure_width(longer);
    ASSERT_GT(wide, room / 0.72f);
    const glm::vec2 want = DestinationSign::fit_scale(wide, room);
    EXPECT_NEAR(label.transform().basis[0].x, want.x, 1e-5f);
    EXPECT_NEAR(label.transform().basis[1].y, want.y, 1e-5f);
    EXPECT_NEAR(wide * label.transform().basis[0].x, room, 1e-4f);
    // The letters stand 0.336 m high: the font's 64 px em at 0.336 / 64 m a pixel.
    EXPECT_FLOAT_EQ(label.pixel_size() * 64.0f, 0.336f);
    // Back to a short name: the scale is reset.
    sign.show_route("1", glm::vec4(1.0f), "Jamet");
    EXPECT_FLOAT_EQ(label.transform().basis[0].x, 1.0f);
}

}  // namespace
}  // namespace game
