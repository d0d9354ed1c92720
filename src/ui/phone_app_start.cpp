/*
 * Keeps one chosen row of the phone's offline screen, moves it, carries it out and draws it.
 * reset() picks the row that suits the player, move() and accept() work on it, and draw() writes
 * into the picture PhoneApp is composing, so it belongs inside a composition. The row count and
 * the driver are looked up again on each call, so the list shrinks to one row when the cab service
 * goes away.
 */
#include "src/ui/phone_app_start.h"

#include <cmath>
#include <cstdio>

#include "engine/core/scene_tree.h"
#include "src/profiles/wallet.h"
#include "src/rides/contracts/driver_mode.h"
#include "src/ui/phone_app.h"
#include "src/ui/phone_switch.h"
#include "src/ui/speedometer.h"

namespace game {

int PhoneAppStart::rows() const { return app_.cab_ui.available() ? 3 : 1; }

void PhoneAppStart::reset() {
    const bool driving = app_.tree() && Speedometer::driven_vehicle(*app_.tree());
    sel = app_.cab_ui.available() && !driving ? ORDER_ROW : ONLINE_ROW;
}

bool PhoneAppStart::move(int step) {
    const int n = rows();
    if (n <= 1) return false;
    // The added n keeps the index from going negative, as % keeps the sign: from row 0 with step
    // -1 and 3 rows, -1 % 3 is -1, which ends as 2.
    sel = ((chosen() + step) % n + n) % n;
    return true;
}

void PhoneAppStart::accept() {
    switch (chosen()) {
        case ONLINE_ROW: {
            DriverMode* driver = app_.driver();
            if (driver) driver->set_online(true);
            const bool driving = app_.tree() && Speedometer::driven_vehicle(*app_.tree());
            // Asked after set_online(), to see whether it took effect; a missing driver counts as
            // still offline.
            if (app_.cab_ui.available() && !(driver && driver->is_online()) && !driving) {
                app_.show_notice("Chauffeur : disponible au volant");
            }
            break;
        }
        case ORDER_ROW: app_.cab_ui.start_order(); break;
        case HISTORY_ROW: app_.cab_ui.show_history(); break;
        default: break;
    }
}

bool PhoneAppStart::back() {
    PhoneAppContract* home = PhoneSwitch::home_of(app_);
    if (!home) return false;
    // This app closes before the home screen opens. Without a home screen it stays open and the
    // caller gets false.
    app_.close();
    home->open();
    return true;
}

std::string PhoneAppStart::average_text(int count, double rating_sum) {
    // Keeps a count of 0 out of the division below. With 3 rides and a sum of 13, the text is "4.3
    // / 5", then "4,3 / 5".
    if (count <= 0) return "—";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f / 5", rating_sum / count);
    for (char* c = buf; *c; ++c) {
        if (*c == '.') *c = ',';
    }
    return buf;
}

std::array<std::string, 3> PhoneAppStart::stat_lines(const DriverStats& stats) {
    return {"Courses : " + std::to_string(stats.count), "Gains : " + Wallet::price(stats.earned_cents),
            "Note moyenne : " + average_text(stats.count, stats.rating_sum)};
}

std::array<std::string, 2> PhoneAppStart::draw(const engine::ui::Rect& body, float k) {
    app_._text({body.x, body.y}, "Tu es hors ligne", 24.0 * k, app_._look.ink);
    const DriverMode* driver = app_.driver();
    const std::array<std::string, 3> stats = stat_lines(driver ? driver->stats() : DriverStats{});
    for (size_t i = 0; i < stats.size(); ++i) {
        app_._text({body.x, body.y + (56.0f + 30.0f * static_cast<float>(i)) * k}, stats[i], 20.0 * k, app_._look.muted,
                   body.width);
    }
    const int n = rows();
    const int current = chosen();
    for (int i = 0; i < n; ++i) {
        // Cards are 66 apart and 56 high: at k = 1 they start 170, 236 and 302 below body.y, with
        // gaps of 10.
        const engine::ui::Rect card{body.x, body.y + (170.0f + 66.0f * static_cast<float>(i)) * k, body.width, 56.0f * k};
        const bool on = i == current;
        app_._rect(card, on ? app_._look.card_sel : app_._look.card);
        if (on) app_._rect({card.x, card.y, 4.0f * k, card.height}, app_._look.accent);
        app_._text({card.x, card.y + (56.0f - 30.0f) * 0.5f * k}, ROWS[static_cast<size_t>(i)], 22.0 * k,
                   on ? app_._look.ink : app_._look.muted, card.width, engine::ui::TextAlign::centre);
    }
    const std::string close = PhoneApp::_hint(PhoneApp::PHONE_ACTION) + " : fermer";
    if (n > 1) return {"Haut / Bas : choisir · Entrée : valider", close};
    return {"Entrée : passer en ligne", close};
}

}  // namespace game
