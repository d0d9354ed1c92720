/*
 * Drives the balance panel through a real scene tree, wallet and canvas, and reads back its texts,
 * opacity, sound and redraw counters. A change of the wallet reaches the panel within the call
 * itself, while the popup, rolling digits and fade advance only with the tree's frames, so the
 * tests alternate wallet calls with simulated time. The moments they check are counted from the
 * latest change. Static helpers and the demo's command-line tag are tested without the fixture.
 */
#include "src/ui/wallet_hud.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/scene_tree.h"
#include "engine/render/canvas_draw_list.h"
#include "src/profiles/wallet.h"
#include "src/ui/death_screen.h"
#include "src/ui/minimap_math.h"
#include "src/ui/wallet_demo.h"
#include "tests/support/still_clock.h"

namespace game {
namespace {

constexpr glm::vec2 SCREEN{1920, 1080};
constexpr double TICK = 1.0 / 60.0;

TEST(WalletHud, ForcedStateFromTheArguments) {
    struct Case {
        std::vector<std::string> args;
        // 1 forces the panel on, -1 forces it off, and 0 leaves it to the pause and death screen
        // rules.
        int want;
    };
    // A capture option counts as a whole word or followed by "=", so "--capturex" changes nothing.
    // "--wallet" overrides the hiding that a capture run brings.
    const Case cases[] = {
        {{}, 0},
        {{"--capture"}, -1},
        {{"--capture=quai"}, -1},
        {{"--aircraft-capture"}, -1},
        {{"--capturex"}, 0},
        {{"--capture", "--wallet"}, 1},
        {{"--wallet"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "" : c.args.front());
        EXPECT_EQ(WalletHud::forced_state(c.args), c.want);
    }
}

TEST(WalletHud, StaticLayoutAndEase) {
    EXPECT_FLOAT_EQ(WalletHud::panel_height({1920, 1080}), 62.0f);
    EXPECT_FLOAT_EQ(WalletHud::panel_height({1280, 720}), 41.0f);  // 41.33 rounded
    // The margin is 3 % of the smaller side, 0.03 * 1080 = 32.4, and x is measured back from the
    // right edge.
    const engine::ui::Rect r = WalletHud::balance_rect({1920, 1080}, {200, 62});
    EXPECT_FLOAT_EQ(r.x, 1920.0f - 32.4f - 200.0f);
    EXPECT_FLOAT_EQ(r.y, 32.4f);
    const engine::ui::Rect tall = WalletHud::balance_rect({600, 1000}, {100, 57});
    EXPECT_FLOAT_EQ(tall.y, 18.0f) << "the margin comes from the smaller side";

    struct Split {
        const char* text;
        const char* euros;
        const char* cents;
    };
    // The comma stays with the cents so that the two parts can be drawn one after the other; the
    // euro sign and the space before it are dropped. An amount without a comma has empty cents.
    const Split splits[] = {
        {"1\u202F234,56\u00A0€", "1 234", ",56"},
        {"0,05\u00A0€", "0", ",05"},
        {"+10,72\u00A0€", "+10", ",72"},
        {"12\u00A0€", "12", ""},
        {"12 €", "12", ""},
        {"12", "12", ""},
    };
    for (const Split& s : splits) {
        SCOPED_TRACE(s.text);
        const auto [euros, cents] = WalletHud::split_amount(s.text);
        EXPECT_EQ(euros, s.euros);
        EXPECT_EQ(cents, s.cents);
    }
    EXPECT_NEAR(WalletHud::back_out(0.0), 0.0, 1e-12);
    EXPECT_NEAR(WalletHud::back_out(1.0), 1.0, 1e-12);
    EXPECT_GT(WalletHud::back_out(0.7), 1.0) << "it overshoots before settling";
}

TEST(WalletHud, TheClipsAreMadeOnceAtTheirLengthAndPeak) {
    struct Case {
        std::shared_ptr<const engine::audio::AudioClip> clip;
        int64_t frames;
        double peak;
        bool click;  // begins on a click rather than from silence
    };
    // At 22050 frames per second these lengths are 0.62 s and 0.2 s.
    const Case cases[] = {{WalletHud::cash_sound(), 13671, 0.5, true}, {WalletHud::spend_sound(), 4410, 0.3, false}};
    for (const Case& c : cases) {
        ASSERT_NE(c.clip, nullptr);
        EXPECT_EQ(c.clip->channels(), 1);
        EXPECT_EQ(c.clip->rate(), 22050);
        EXPECT_EQ(c.clip->frames(), c.frames);
        EXPECT_EQ(c.clip->loop_end(), c.clip->frames()) << "no loop region of its own";
        int largest = 0;
        for (int64_t i = 0; i < c.clip->frames(); ++i) largest = std::max(largest, std::abs(int(c.clip->samples()[i])));
        // For the peak of 0.5, 0.5 * 32767 = 16383.5 must give 16383; rounding up would fail here.
        EXPECT_EQ(largest, static_cast<int>(c.peak * 32767.0)) << "normalised, truncated towards zero";
        EXPECT_EQ(c.clip->samples()[0] != 0, c.click);
    }
    EXPECT_EQ(WalletHud::cash_sound(), WalletHud::cash_sound()) << "built once and shared";
}

class WalletHudTest : public ::testing::Test {
protected:
    // The first tick runs before any test body, so each test starts from a panel that has been
    // processed and drawn once.
    void SetUp() override {
        wallet = tree.root()->emplace_child<Wallet>();
        hud = tree.root()->emplace_child<WalletHud>();
        hud->layout_for(SCREEN);
        tick();
    }

    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            tree.iteration(TICK);
            draw();
        }
    }
    // Rounds to the nearest tick, because the quotient may fall just under a whole number and a
    // plain cast would then lose a frame.
    void seconds(double s) { tick(static_cast<int>(std::lround(s / TICK))); }
    // The frame is begun and built even when the panel is hidden, so the list is refreshed and a
    // hidden panel yields 0 vertices rather than the previous frame's count.
    size_t draw() {
        canvas.begin_frame();
        if (hud->is_visible()) hud->_draw(canvas, SCREEN);
        canvas.build(list);
        return list.vertices.size();
    }

    engine::SceneTree tree;
    Wallet* wallet = nullptr;
    WalletHud* hud = nullptr;
    engine::ui::Canvas canvas;
    engine::render::CanvasDrawList list;
};

TEST_F(WalletHudTest, AGainPopsUpInGoldRollsTheDigitsAndSpinsTheCoin) {
    EXPECT_EQ(hud->balance_text(), "200,00\u00A0€");
    EXPECT_EQ(hud->shown_cents, 20000);
    // No tick follows before the next checks: popup, sound and full opacity must be set by the
    // time add() returns, while the amount shown is still the old one.
    wallet->add(1072, "mission");
    EXPECT_EQ(hud->popup_text(), "+10,72\u00A0€");
    EXPECT_EQ(hud->popup_color().r, WalletHud::GAIN.r);
    EXPECT_EQ(hud->last_sound(), 1) << "the till";
    EXPECT_TRUE(hud->animating());
    EXPECT_EQ(hud->panel_alpha(), 1.0);
    seconds(0.2);
    EXPECT_EQ(hud->shown_cents, 20000) << "the digits hold before rolling";
    EXPECT_GT(hud->popup_rect().width, 0.0f);
    EXPECT_LT(hud->popup_rect().x + hud->popup_rect().width, hud->panel_rect().x) << "left of the panel";
    // 0.5 s after the gain the roll is under way, so the amount lies strictly between 20000 and
    // 20000 + 1072.
    seconds(0.3);
    EXPECT_GT(hud->shown_cents, 20000);
    EXPECT_LT(hud->shown_cents, 21072);
    EXPECT_EQ(hud->flash(), 1.0);
    EXPECT_GT(hud->coin_turn(), 0.0);
    seconds(0.6);  // 1.1 s: the roll is over, the pulse is on
    EXPECT_EQ(hud->shown_cents, 21072);
    EXPECT_EQ(hud->balance_text(), "210,72\u00A0€");
    EXPECT_GT(hud->pulse(), 0.0);
    EXPECT_EQ(hud->coin_turn(), 0.0);
    seconds(0.55);  // 1.65 s
    EXPECT_FALSE(hud->animating());
    EXPECT_EQ(hud->popup_text(), "");
    EXPECT_EQ(hud->popup_rect().width, 0.0f);
    EXPECT_EQ(hud->flash(), 0.0);
    seconds(3.0);  // 4.65 s after the change
    EXPECT_NEAR(hud->panel_alpha(), WalletHud::IDLE_ALPHA, 1e-9);
}

TEST_F(WalletHudTest, SpendingShowsAMinusSignInRedWithoutACoinSpin) {
    ASSERT_TRUE(wallet->spend(350, "ticket"));
    EXPECT_EQ(hud->popup_text(), "\u22123,50\u00A0€");
    EXPECT_EQ(hud->popup_color().r, WalletHud::LOSS.r);
    EXPECT_EQ(hud->popup_color().g, WalletHud::LOSS.g);
    EXPECT_EQ(hud->last_sound(), 2) << "the drop";
    double turned = 0.0;
    // 100 ticks are about 1.67 s, enough to cover the whole animation. Keeping the largest turn
    // catches a spin that starts and ends between two isolated checks.
    for (int i = 0; i < 100; ++i) {
        tick();
        turned = std::max(turned, std::abs(hud->coin_turn()));
    }
    EXPECT_EQ(turned, 0.0);
    EXPECT_EQ(hud->balance_text(), "196,50\u00A0€");
}

TEST_F(WalletHudTest, LoadAndResetChangeTheAmountAtOnceSilentlyButBringThePanelUp) {
    // Skips the opening hold, so the later return to full opacity can only come from the load.
    hud->settle();
    EXPECT_NEAR(hud->panel_alpha(), WalletHud::IDLE_ALPHA, 1e-9);
    const int writes = hud->text_writes;
    wallet->from_save(engine::io::Json::object({{"cents", 123456}}));
    EXPECT_EQ(hud->balance_text(), "1\u202F234,56\u00A0€");
    EXPECT_EQ(hud->shown_cents, 123456);
    // One write means the new amount was set directly; rolling digits would rewrite the text
    // several times.
    EXPECT_EQ(hud->text_writes, writes + 1);
    EXPECT_FALSE(hud->animating());
    EXPECT_EQ(hud->popup_text(), "");
    EXPECT_EQ(hud->last_sound(), 0);
    EXPECT_EQ(hud->panel_alpha(), 1.0) << "full opacity for the hold";
    wallet->reset();
    EXPECT_EQ(hud->shown_cents, Wallet::START_CENTS);
    EXPECT_EQ(hud->last_sound(), 0);
}

TEST_F(WalletHudTest, AcrossTheThousandTheWidthOfTheWiderAmountIsKeptWhileRolling) {
    wallet->from_save(engine::io::Json::object({{"cents", 99990}}));
    tick();
    const float narrow = hud->panel_rect().width;
    wallet->add(20, "pourboire");
    // 99990 + 20 = 100010 cents, which adds a digit and a thousands separator. The panel reserves
    // that width from the start, or its left edge would jump in the middle of the roll.
    EXPECT_EQ(hud->width_text(), "1\u202F000,10\u00A0€");
    const float wide = hud->panel_rect().width;
    EXPECT_GT(wide, narrow) << "laid out at the wider amount at once";
    EXPECT_FLOAT_EQ(hud->panel_rect().x + wide, SCREEN.x - 32.4f) << "right-aligned";
    for (int i = 0; i < 100; ++i) {
        tick();
        if (hud->animating()) {
            ASSERT_FLOAT_EQ(hud->panel_rect().width, wide) << "tick " << i;
        }
    }
    EXPECT_FALSE(hud->animating());
    EXPECT_EQ(hud->balance_text(), "1\u202F000,10\u00A0€");
    // The reserved width is released at the end; the panel stays as wide because the balance
    // itself is now the wider text.
    EXPECT_EQ(hud->width_text(), "");
    EXPECT_FLOAT_EQ(hud->panel_rect().width, wide);
    // Going back down, the wider amount is the one rolled from.
    ASSERT_TRUE(wallet->spend(20, "retour"));
    EXPECT_EQ(hud->width_text(), "1\u202F000,10\u00A0€");
    seconds(1.7);
    EXPECT_FLOAT_EQ(hud->panel_rect().width, narrow) << "and the panel narrows again once done";
}

TEST_F(WalletHudTest, ASecondChangeRollsOnFromTheAmountShown) {
    wallet->add(10000, "mission");
    seconds(0.5);
    const int64_t shown = hud->shown_cents;
    ASSERT_GT(shown, 20000);
    ASSERT_LT(shown, 30000);
    // The wallet already holds 30000, so the new target is 25000 although the digits have not
    // caught up.
    ASSERT_TRUE(wallet->spend(5000, "amende"));
    EXPECT_EQ(hud->popup_text(), "\u221250,00\u00A0€") << "the new delta";
    EXPECT_EQ(hud->shown_cents, shown) << "no jump to either end";
    seconds(0.35);  // just into the new roll
    // Both bounds hold only if the first roll had passed 25000 after 0.5 s. With a slower roll the
    // second one would climb instead, and this check would fail.
    EXPECT_LE(hud->shown_cents, shown) << "from the amount shown towards 250 €";
    EXPECT_GE(hud->shown_cents, 25000);
    seconds(1.4);
    EXPECT_EQ(hud->shown_cents, 25000);
}

TEST_F(WalletHudTest, TheLookIsBuiltAgainOnlyWhenItChanges) {
    const int redraws = hud->redraws;
    tick(30);
    EXPECT_EQ(hud->redraws, redraws) << "a panel at rest is not built again";
    wallet->add(100, "mission");
    // 2 s, beyond the 1.65 s by which a change has finished animating; reading the counter earlier
    // would count redraws of the animation as redraws at rest.
    tick(120);
    EXPECT_GT(hud->redraws, redraws);
    const int settled = hud->redraws;
    tick(30);
    EXPECT_EQ(hud->redraws, settled);
}

TEST_F(WalletHudTest, HiddenWhilePausedUnderTheDeathScreenOrForcedOff) {
    auto* death = tree.root()->emplace_child<DeathScreen>();
    death->hide();
    tick();
    EXPECT_TRUE(hud->is_visible());
    death->set_visible(true);
    tick();
    EXPECT_FALSE(hud->is_visible()) << "under the death screen";
    EXPECT_EQ(draw(), 0u);
    death->hide();
    tree.set_pause(true);
    // Runs the tree alone, without tick()'s drawing: the panel must notice the pause while being
    // processed, although the tree is paused.
    tree.iteration(TICK);
    EXPECT_FALSE(hud->is_visible()) << "paused, in the same frame";
    tree.set_pause(false);
    // Unpausing and forcing off happen together, so the next check proves that the forced state
    // alone hides the panel.
    hud->forced = -1;
    tick();
    EXPECT_FALSE(hud->is_visible());
    hud->forced = 0;
    tick();
    EXPECT_TRUE(hud->is_visible());
    EXPECT_GT(draw(), 0u);
}

TEST_F(WalletHudTest, TextsKeepTheirProportionsAtAnyScreenHeight) {
    const float at_1080 = hud->amount_width("1\u202F234,56\u00A0€");
    hud->layout_for({3840, 2160});
    const float at_2160 = hud->amount_width("1\u202F234,56\u00A0€");
    // Twice the screen height must give twice the text width, to within 0.03.
    EXPECT_NEAR(at_2160 / at_1080, 2.0f, 0.03f);
    EXPECT_FLOAT_EQ(hud->panel_rect().height, 124.0f);
}

// A clock whose sun the test moves.
class SunClock : public test_support::StillClock {
public:
    double sun = 30.0;  // degrees
    [[nodiscard]] std::optional<double> sun_elevation() const override { return sun; }
};

TEST_F(WalletHudTest, NightColoursFollowTheSunPolledOnceASecond) {
    auto* clock = tree.root()->emplace_child<SunClock>();
    clock->sun = -10.0;
    // Slightly over the one second between polls, so at least one poll has seen the new sun.
    seconds(1.1);
    EXPECT_EQ(hud->night, 1.0) << "after dusk";
    const int dark = hud->redraws;
    clock->sun = -0.3;
    const double dusk_factor = MinimapMath::night_factor(-0.3);
    seconds(0.5);
    EXPECT_EQ(hud->night, 1.0) << "not polled again before a second";
    seconds(0.6);
    EXPECT_EQ(hud->night, dusk_factor);
    EXPECT_GT(hud->redraws, dark);
    const int dusk = hud->redraws;
    clock->sun = -0.35;
    // Guards the test's own numbers: the move must stay under the 0.02 step that the panel
    // ignores, or the checks below would prove nothing.
    ASSERT_LT(std::abs(MinimapMath::night_factor(-0.35) - dusk_factor), 0.02);
    seconds(1.1);
    EXPECT_EQ(hud->night, dusk_factor) << "too small a move to draw again";
    EXPECT_EQ(hud->redraws, dusk);
    clock->sun = 3.9;
    seconds(1.1);
    // Leaves a trace of night smaller than 0.02, so the step to 0 that follows would be ignored if
    // the threshold also applied to full day.
    ASSERT_GT(hud->night, 0.0);
    ASSERT_LT(hud->night, 0.02);
    clock->sun = 4.5;
    seconds(1.1);
    EXPECT_EQ(hud->night, 0.0) << "full day is taken exactly, however small the move";
}

TEST(WalletHud, WithoutAWalletItShowsNothingGainedAndNeverChanges) {
    engine::SceneTree tree;
    auto* hud = tree.root()->emplace_child<WalletHud>();
    // Only processing is exercised: there is no wallet, layout or drawing, and the amount must
    // stay at zero rather than at a new wallet's 20000 cents.
    tree.iteration(TICK);
    EXPECT_EQ(hud->balance_text(), "0,00\u00A0€");
    EXPECT_EQ(hud->shown_cents, 0);
}

TEST(WalletDemo, RequestedTagAndItsCaptureNames) {
    struct Case {
        std::vector<std::string> args;
        const char* want;
    };
    // Only a value after "=" counts, so the bare option and an empty value both give no tag. When
    // the option is repeated, the first one wins.
    const Case cases[] = {
        {{}, ""},
        {{"--wallet"}, ""},
        {{"--wallet-demo"}, ""},
        {{"--wallet-demo="}, ""},
        {{"--wallet-demo=nuit", "--wallet-demo=jour"}, "nuit"},
        {{"--capture", "--wallet-demo=a"}, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(WalletDemo::requested(c.args), c.want);
    }
    // The tag goes into the picture's file name between the "wallet_" prefix and the two parts
    // given; "@" is accepted in it.
    WalletDemo demo;
    demo.setup("a@b");
    EXPECT_EQ(demo.capture_name("nuit", "jaillit"), "wallet_a@b_nuit_jaillit.png");
    EXPECT_FALSE(demo.tag_refused());
    WalletDemo outside;
    // Because the tag ends up in a file name, one holding path separators and a space is refused.
    outside.setup("../../etc/x y");
    EXPECT_TRUE(outside.tag_refused()) << "no path from the command line";
}

}  // namespace
}  // namespace game
