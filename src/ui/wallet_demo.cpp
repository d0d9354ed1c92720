/*
 * Runs the wallet panel through a scripted scene as one coroutine, stopping at the first check
 * that fails. After staging the city, the car and one phone offer, it plays the same sequence for
 * each period: rest, gain, spending. The wallet is changed directly and the panel, which is the
 * parent node, follows through its own animation. The shots are timed against the panel's timing
 * constants, so a change to those moves the shots too. The picture of the day at rest is kept to
 * judge the night against it.
 */
#include "src/ui/wallet_demo.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "src/player/contracts/player_character.h"
#include "src/profiles/wallet.h"
#include "src/socle/startup_profile.h"
#include "src/ui/demo_rides.h"
#include "src/ui/minimap.h"
#include "src/ui/phone_app.h"
#include "src/ui/wallet_hud.h"

namespace game {
namespace {


}  // namespace

WalletDemo::WalletDemo() : PhoneDemo(NODE_NAME) {}

std::string WalletDemo::requested(std::span<const std::string> args) { return value_of(args, ARG); }

void WalletDemo::setup(std::string_view option) {
    if (!option.empty()) tag_ = option;
}

std::string WalletDemo::capture_name(std::string_view period, std::string_view step) const {
    return "wallet_" + tag_ + "_" + std::string(period) + "_" + std::string(step) + ".png";
}

engine::ui::Rect WalletDemo::near_panel(const WalletHud& hud) {
    // The panel and the popup beside it, as one rectangle.
    const engine::ui::Rect a = hud.panel_rect();
    const engine::ui::Rect b = hud.popup_rect();
    // A hidden popup gives a rectangle of zeros; joined to the panel, it would stretch the area to
    // the screen's top-left corner.
    if (b.width <= 0.0f || b.height <= 0.0f) return a;
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const float x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

engine::Task<engine::render::Image> WalletDemo::shoot(std::string_view period, std::string_view step) {
    co_return co_await shot(capture_name(period, step), 1);
}

// The wait counts from a fixed start, not from the call, so time spent on a shot does not push the
// later ones back. A moment already past returns without waiting a frame.
engine::Task<void> WalletDemo::until_after(double t0_ms, double seconds) {
    while (real_ms() < t0_ms + seconds * 1000.0) co_await engine::next_frame();
}

engine::Task<void> WalletDemo::_run() {
    co_await engine::next_frame();
    if (!tree()) co_return;
    engine::SceneTree& t = *tree();
    if (tag_refused()) co_return fail("étiquette refusée");
    auto* hud = dynamic_cast<WalletHud*>(parent());
    if (!hud) co_return fail("pas de panneau du solde");

    // 1. The scene, the end of the loading screen, the map's tiles.
    const bool ready = co_await wait_scene();
    if (!ready) co_return fail("citadine ou joueur introuvable");
    while (StartupProfile::mark_ms("jouable") < 0) co_await engine::next_frame();
    co_await wait_tiles();
    co_await wait_real(3.0);

    // 2. At the wheel, the clock still, the minimap shown.
    stop_clock_at(13.0);
    const bool seated = co_await seat_player(false);
    if (!seated) co_return;
    co_await wait_real(2.5);
    if (Minimap* minimap = t.first_in_group<Minimap>(Minimap::GROUP)) minimap->set_forced_visible(true);

    // 3. One offer standing on the band of the closed phone.
    auto* rides = emplace_child<DemoRides>();
    rides->auto_offers = false;
    if (auto* app = dynamic_cast<PhoneApp*>(t.root()->find_child(PhoneApp::NODE_NAME, true))) {
        app->driver_ui.bind_service(rides);
    }
    rides->set_online(true);
    const PlayerCharacter* player = t.first_in_group<PlayerCharacter>(PlayerCharacter::GROUP);
    const glm::dvec3 at = player ? player->world_origin() : glm::dvec3(0.0);
    Ride offer = rides->demo_offer(1, {at.x + 300.0, at.z}, {at.x + 300.0, at.z + 1500.0});
    offer.expires_ms = rides->now_ms() + OFFER_MS;
    rides->push_offer(offer);

    // 4. By day, then by night.
    engine::render::Image day;
    // The order of `HOURS` matters: the day must come first to leave the picture that the night is
    // compared with.
    for (const auto& [period, hour] : HOURS) {
        stop_clock_at(hour);
        co_await wait_real(2.5);
        Wallet* wallet = Wallet::find(t);
        if (!wallet || !parent()) co_return fail("pas de portefeuille");
        wallet->reset();
        // Both periods start from a finished animation and the idle opacity, so their pictures at
        // rest differ by the light and not by the panel's state.
        hud->settle();
        co_await wait_real(0.6);
        const engine::render::Image rest = co_await shoot(period, "repos");
        if (period == "jour") {
            day = rest;
        } else if (!day.is_empty()) {
            // With an empty rectangle, the share outside stands for the whole picture.
            const Changed night = changed(day, rest, {});
            if (night.outside < NIGHT_CHANGED) {
                co_return fail(engine::format("nuit : %.0f %% de l'image changée", night.outside * 100.0));
            }
        }
        if (period == "jour") {
            double sum = 0.0;
            for (int round = 0; round < HIDE_ROUNDS; ++round) {
                // The panel reads `forced` in its `_process`, so a frame must pass before each
                // measure. Going back to 0 also suits a run with "--wallet", as the panel tests
                // for -1 alone.
                hud->forced = -1;
                co_await engine::next_frame();
                const double hidden = co_await measure();
                hud->forced = 0;
                co_await engine::next_frame();
                const double shown = co_await measure();
                sum += shown - hidden;
            }
            _log(engine::format("appels de dessin du solde au repos : %+.1f", sum / HIDE_ROUNDS));
        }
        // The gain: the popup, the digits rolling, the pulse, told against the frame just before
        // it, so that the street moving meanwhile weighs as little as it can.
        const engine::render::Image before = co_await grab(1);
        // The start is taken just before the change, because the change itself starts the panel's
        // animation.
        double t0 = real_ms();
        wallet->add(GAIN_CENTS, "vtc");
        const int64_t gained = Wallet::START_CENTS + GAIN_CENTS;
        if (wallet->cents() != gained) co_return fail(engine::format("%s : solde %lld attendu", std::string(period).c_str(), static_cast<long long>(gained)));
        // At 0.12 s the popup is still springing up and the digits, which wait 0.3 s, have not
        // begun to roll.
        co_await until_after(t0, 0.12);
        const engine::ui::Rect near = near_panel(*hud);
        const engine::render::Image burst = co_await shoot(period, "jaillit");
        if (!before.is_empty() && !burst.is_empty()) {
            // Both tests must hold. With 20 % changed near the panel, 5 % elsewhere passes (20
            // against 15), but 8 % fails (20 against 24).
            const Changed c = changed(before, burst, near);
            // The street still moves for the popup's 0.12 s: the burst is told by its share near
            // the panel against the share elsewhere.
            if (c.inside < NEAR_CHANGED || c.inside < FAR_RATIO * c.outside) {
                co_return fail(engine::format("%s : jaillit %.0f %% changé près du solde, %.1f %% ailleurs",
                                              std::string(period).c_str(), c.inside * 100.0, c.outside * 100.0));
            }
        }
        // 0.3 + 0.45 * 0.7 = 0.615 s, in the middle of the roll: the eased digits have covered
        // about 83 % of the gain, near 894 of the 1072 cents.
        co_await until_after(t0, WalletHud::ROLL_DELAY + 0.45 * WalletHud::ROLL_TIME);
        (void)co_await shoot(period, "defile");
        // 0.3 + 0.7 + 0.14 = 1.14 s, the top of the pulse.
        co_await until_after(t0, WalletHud::ROLL_DELAY + WalletHud::ROLL_TIME + 0.5 * WalletHud::PULSE_TIME);
        (void)co_await shoot(period, "rebond");
        // The gain's animation lasts 1.6 s, so the spending starts from digits at rest.
        co_await until_after(t0, 2.4);
        // The spending.
        t0 = real_ms();
        const bool spent = wallet->spend(SPEND_CENTS, "essence");
        const int64_t left = gained - SPEND_CENTS;
        if (!spent || wallet->cents() != left) co_return fail(engine::format("%s : solde %lld attendu", std::string(period).c_str(), static_cast<long long>(left)));
        co_await until_after(t0, WalletHud::ROLL_DELAY + 0.45 * WalletHud::ROLL_TIME);
        (void)co_await shoot(period, "depense");
        // Leaves the spending time to finish before the next period resets the wallet.
        co_await until_after(t0, 2.0);
    }
    _log("PASS");
    t.quit(0);
}

}  // namespace game
