/*
 * Takes a cab order from the phone to the receipt, between the cab service, the city map and the
 * phone's picture. start_order() begins an order and opens the map; the map's signals then choose
 * a point, show the quote, and confirm or give up. The service's signals keep the screen, the key
 * help and the receipt in step with the order. The service owns the order, while this class holds
 * what belongs to the display: the receipt, the history view and the pending cancellation. draw()
 * and band_lines() read that state afresh, with the receipt ahead of the rest.
 */
#include "src/ui/phone_cab.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/core/scene_tree.h"
#include "engine/os/clock.h"
#include "src/home/contracts/home_service.h"
#include "src/player/contracts/player_character.h"
#include "src/profiles/wallet.h"
#include "src/rides/cab_places.h"
#include "src/ui/city_map.h"
#include "src/ui/contracts/key_help_view.h"
#include "src/ui/pause_menu.h"
#include "src/ui/phone_app.h"

namespace game {
namespace {

using State = CabOrder::State;
using engine::io::Json;

// The result is cut at 255 bytes. A format with a single %s is fine: printf ignores surplus
// arguments.
std::string printf_text(const char* format, const std::string& a, const std::string& b = {}) {
    char buf[256];
    std::snprintf(buf, sizeof buf, format, a.c_str(), b.c_str());
    return buf;
}

// The wait left rounded up to a multiple of 5 s.
int wait_step(double s) { return static_cast<int>(std::ceil(std::max(s, 0.0) / 5.0)) * 5; }

// Builds the JSON form the map takes for a marker, with the position as an [x, z] pair.
Json marker(glm::dvec2 xz, std::string_view kind, std::string_view label) {
    Json m = Json::object();
    m["xz"] = Json::array({xz.x, xz.y});
    m["kind"] = std::string(kind);
    m["label"] = std::string(label);
    return m;
}

}  // namespace

// The default clock counts milliseconds, the unit of the receipt and cancellation deadlines, which
// are built as seconds * 1000.0.
PhoneCab::PhoneCab(PhoneApp& app)
    : clock([] { return static_cast<double>(engine::os::Clock::msec_since_launch()); }), app_(app) {}

void PhoneCab::bind(CabService* service) {
    // Binding the same service again must stop here, or its signals would be connected twice and
    // each notice or receipt handled twice.
    if (service == cab_) return;
    cab_ = service;
    if (cab_) {
        cab_->order_changed.connect(&app_, [this](const CabOrder& o) { on_order_changed(o); });
        cab_->order_finished.connect(&app_, [this](const CabOrder& o) { on_order_finished(o); });
        cab_->notice.connect(&app_, [this](std::string_view text) { app_.show_notice(text); });
    }
    app_._refresh();
}

// A bound service counts only while the tree lookup still finds that same one. The methods that
// read the order check this before they use cab_.
bool PhoneCab::available() const { return cab_ != nullptr && app_.cab_service() == cab_; }

CabOrder::State PhoneCab::state() const { return available() ? cab_->order.state : State::IDLE; }

bool PhoneCab::order_active() const { return available() && cab_->order.active(); }

// An expired receipt stays stored but is reported as null, so callers test this pointer and not
// receipt_. The pointer is good until receipt_ is reset or replaced.
const CabOrder* PhoneCab::receipt() const { return receipt_ && now() < receipt_until_ ? &*receipt_ : nullptr; }

bool PhoneCab::active() const {
    // The history view and a live receipt count as activity too, though no order is running then.
    return available() && (state() != State::IDLE || receipt() != nullptr || view == "history");
}

bool PhoneCab::map_open() const { return map_ != nullptr && map_->is_open(); }

// 0 means that no first press is pending; otherwise the value is the time at which the first press
// lapses.
bool PhoneCab::cancel_armed() const { return cancel_until_ > 0.0 && now() < cancel_until_; }

std::string PhoneCab::refusal_text(std::string_view code, std::string_view fallback) {
    const std::string_view text = CabOrder::message(code);
    return std::string(text.empty() ? fallback : text);
}

CityMap* PhoneCab::city_map() {
    // The map is looked up beside the phone, under the same parent, on first need. A failed lookup
    // is not remembered, so a later call tries again.
    if (!map_ && app_.parent()) map_ = dynamic_cast<CityMap*>(app_.parent()->find_child(CityMap::NODE_NAME));
    // The flag keeps repeated calls from connecting the handlers again, which would run choose()
    // or confirm() several times for one click.
    if (map_ && !map_connected_) {
        map_connected_ = true;
        map_->point_chosen.connect(&app_, [this](glm::dvec2 xz, const Json& place) {
            // A chosen point may come without a known place, or with one that has no text label;
            // the label is then "".
            const auto label = place.is_object() ? place.find("label") : place.end();
            on_point_chosen(xz, label != place.end() && label->is_string() ? label->get<std::string>() : "");
        });
        map_->confirmed.connect(&app_, [this] { on_confirmed(); });
        map_->back_pressed.connect(&app_, [this] { on_map_back(); });
        map_->closed.connect(&app_, [this] { on_map_closed(); });
    }
    return map_;
}

glm::dvec2 PhoneCab::player_xz() const {
    const PlayerCharacter* player =
        app_.tree() ? app_.tree()->first_in_group<PlayerCharacter>(PlayerCharacter::GROUP) : nullptr;
    // The map's origin stands in when there is no player, so callers get finite coordinates.
    if (!player) return {0.0, 0.0};
    const glm::dvec3 p = player->world_origin();
    return {p.x, p.z};
}

glm::dvec2 PhoneCab::home_xz() const {
    // Infinity marks the absence of a home, since any finite pair could be a real place. A door
    // with a non-finite coordinate is treated the same way.
    const glm::dvec2 none(std::numeric_limits<double>::infinity());
    const HomeService* home = app_.tree() ? app_.tree()->first_in_group<HomeService>(HomeService::GROUP) : nullptr;
    if (!home || !home->has_home()) return none;
    const std::optional<glm::dvec3> door = home->place("porte");
    if (!door || !std::isfinite(door->x) || !std::isfinite(door->z)) return none;
    return {door->x, door->z};
}

void PhoneCab::start_order() {
    if (!available()) return;
    // The service is asked first, so a refusal shows up as a notice on the phone and the map does
    // not open for nothing.
    const std::string code = cab_->begin();
    if (!code.empty()) {
        app_.show_notice(refusal_text(code, "Course impossible"));
        return;
    }
    CityMap* map = city_map();
    if (!map) {
        // The order has already begun at this point and no destination can be picked without a
        // map, so it is taken back before the notice.
        cab_->back();
        app_.show_notice("Carte indisponible");
        return;
    }
    CityMapOptions options;
    options.title = printf_text(MAP_TITLE, PhoneApp::APP_NAME);
    for (std::string_view h : MAP_HINTS) options.hints.emplace_back(h);
    const glm::dvec2 here = player_xz();
    map->open(here, options);
    map->set_pois(CabPlaces::public_points());
    const std::vector<CabTrip> recent = cab_->recent_places();
    map->set_places(CabPlaces::destinations(here, recent, CabPlaces::LIST_MAX, home_xz()));
    pickup_marker_only();
    app_._refresh();
}

void PhoneCab::pickup_marker_only() {
    if (!map_) return;
    // Uses the player's position at the time of the call; the marker does not follow the player
    // afterwards.
    const Json only[] = {marker(player_xz(), "pickup", "")};
    map_->set_markers(only);
}

// Gives three lines, or four when money is missing. For 2340 m and 400 s the second line reads
// "2,3 km · 7 min", as distances round to one decimal and durations go up to the next minute.
std::vector<std::string> PhoneCab::quote_lines(const CabOrder& order, int64_t missing_cents) {
    std::vector<std::string> lines;
    lines.push_back(order.destination.label);
    lines.push_back(PhoneApp::format_distance(order.route_m) + " · " + PhoneApp::format_duration(order.est_s));
    lines.push_back("Prix : " + Wallet::format(order.price_cents) + (CabFare::is_night(order.hour) ? " (tarif de nuit)" : ""));
    if (missing_cents > 0) lines.push_back("Solde insuffisant : il manque " + Wallet::format(missing_cents));
    return lines;
}

PhoneCab::Quote PhoneCab::quote(std::string_view extra) const {
    Quote q;
    if (!available()) return q;
    const std::string refusal = cab_->confirm_refusal();
    q.lines = quote_lines(cab_->order, cab_->missing_cents());
    if (!extra.empty()) {
        // The balance refusal gets no line of its own because quote_lines() already names the
        // missing amount. An extra text takes the place of the refusal line.
        q.lines.emplace_back(extra);
    } else if (!refusal.empty() && refusal != "solde") {
        q.lines.push_back(refusal_text(refusal, "Commande refusée"));
    }
    // The button text stays empty while anything stands against the order, be it a refusal or the
    // extra text of a confirmation that has just failed.
    if (refusal.empty() && extra.empty()) q.confirm = "Commander · " + Wallet::format(cab_->order.price_cents);
    return q;
}

void PhoneCab::show_quote(std::string_view extra) {
    if (!map_ || !available()) return;
    std::vector<glm::dvec2> route(cab_->quote_route.begin(), cab_->quote_route.end());
    map_->set_route(route);
    // The pickup comes from the order here, not from where the player stands now, so the marker
    // fits the quoted route.
    const Json markers[] = {marker(cab_->order.pickup.xz, "pickup", ""),
                            marker(cab_->order.destination.xz, "destination", cab_->order.destination.label)};
    map_->set_markers(markers);
    // Frames the box around the whole route with 80 to spare on each side: points (0, 0) and (300,
    // 100) give (-80, -80) to (380, 180). A route of fewer than two points leaves the view as it
    // is.
    if (route.size() >= 2) {
        glm::dvec2 lo = route[0], hi = route[0];
        for (const glm::dvec2& p : route) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        map_->frame({lo - glm::dvec2(80.0), hi + glm::dvec2(80.0)});
    }
    const Quote q = quote(extra);
    map_->set_info(q.lines, q.confirm);
}

void PhoneCab::on_point_chosen(glm::dvec2 xz, std::string_view label) {
    // QUOTED is accepted as well, so the player can pick another destination without going back
    // first.
    if (!available() || (state() != State::CHOOSING && state() != State::QUOTED)) return;
    const std::string code = cab_->choose(xz, label);
    if (code.empty()) {
        show_quote({});
        return;
    }
    if (!map_) return;
    // Clears what the last quote drew; otherwise its route and destination would stay on the map
    // beside the refusal.
    map_->set_route({});
    pickup_marker_only();
    const std::string lines[] = {refusal_text(code, "Destination refusée"), "Choisis un autre point"};
    map_->set_info(lines);
}

void PhoneCab::on_confirmed() {
    if (!available() || state() != State::QUOTED) return;
    const std::string code = cab_->confirm();
    if (!code.empty()) {
        // The map stays open on a refusal, with the reason in the quote and no button text.
        show_quote(refusal_text(code, "Commande refusée"));
        return;
    }
    // Confirming has to come before closing: on_map_closed() cancels an order that is still
    // CHOOSING or QUOTED.
    if (map_) map_->close();
    app_.open();
    app_._refresh();
}

void PhoneCab::on_map_back() {
    // Back undoes one step at a time: a quote returns to the choice of a point with the map still
    // open, and the next press closes the map.
    if (available() && state() == State::QUOTED) {
        cab_->back();
        if (map_) {
            map_->set_route({});
            pickup_marker_only();
            map_->set_info({});
        }
        return;
    }
    // Tells on_map_closed() that the player stepped back, which leaves the phone open. The flag is
    // up only during close(), so it relies on the closed signal arriving within that call.
    closing_by_back_ = true;
    if (map_) map_->close();
    closing_by_back_ = false;
}

void PhoneCab::on_map_closed() {
    // A map closed before confirmation abandons the order. Unless the player got here by stepping
    // back, the phone closes with it. Orders in other states are left alone.
    if (available() && (state() == State::CHOOSING || state() == State::QUOTED)) {
        cab_->cancel();
        if (!closing_by_back_) app_.close();
    }
    app_._refresh();
}

void PhoneCab::accept() {
    // One press does one thing, in the order draw() shows them: dismiss the receipt, else leave
    // the history, else skip the ride.
    if (receipt()) {
        receipt_.reset();
        return;
    }
    if (view == "history") {
        view.clear();
        return;
    }
    // Skipping is for a ride under way; once a stop has been requested, the key does nothing.
    if (available() && state() == State::ABOARD && !cab_->order.stop_requested) cab_->skip();
}

void PhoneCab::back() {
    if (receipt()) {
        receipt_.reset();
        return;
    }
    if (view == "history") {
        view.clear();
        return;
    }
    // These are the two states in which this key cancels. Aboard, the ride is ended through the
    // interact key, as the hints say.
    if (!available() || (state() != State::WAITING && state() != State::ARRIVED)) return;
    // Cancelling takes two presses: the first sets a deadline CANCEL_CONFIRM_S seconds ahead, and
    // the second counts only before it. A later press starts a new wait.
    if (cancel_armed()) {
        cancel_until_ = 0.0;
        cab_->cancel();
    } else {
        cancel_until_ = now() + CANCEL_CONFIRM_S * 1000.0;
    }
}

void PhoneCab::on_order_changed(const CabOrder& order) {
    // A change of order drops a pending first press. Without this, a press made while cancelling
    // was free could be completed after the car's arrival, when a fee applies.
    cancel_until_ = 0.0;
    if (engine::SceneTree* tree = app_.tree()) {
        // While the player waits for the car or walks to it, the key help names the cab's keys.
        if (order.active() && order.state != State::ABOARD) {
            KeyHelpContexts::push(*tree, KEY_HELP_CONTEXT);
        } else {
            KeyHelpContexts::pop(*tree, KEY_HELP_CONTEXT);
        }
    }
    app_._refresh();
}

void PhoneCab::on_order_finished(const CabOrder& order) {
    // The waiting keys no longer apply, whatever way the order ended.
    if (engine::SceneTree* tree = app_.tree()) KeyHelpContexts::pop(*tree, KEY_HELP_CONTEXT);
    // The receipt is a copy, so it can still be shown after the service has moved on to another
    // order.
    receipt_ = order;
    receipt_until_ = now() + RECEIPT_S * 1000.0;
    cancel_until_ = 0.0;
    app_._refresh();
}

bool PhoneCab::band_wanted() const { return available() && (order_active() || receipt() != nullptr); }

std::array<std::string, 2> PhoneCab::band_lines() const {
    const std::string interact = PhoneApp::_hint("interact");
    // The receipt is read before the service is checked, as it needs nothing from it.
    if (const CabOrder* r = receipt()) {
        if (r->state == State::PAID) {
            return {"Course terminée · −" + Wallet::format(r->charged_cents), std::string(r->reason_text())};
        }
        return {"Course annulée", std::string(r->reason_text())};
    }
    if (!available()) return {PhoneApp::APP_NAME, ""};
    const CabOrder& o = cab_->order;
    switch (o.state) {
        case State::WAITING:
            return {std::string(PhoneApp::APP_NAME) + " arrive · ≈ " + PhoneApp::format_duration(cab_->eta_s()),
                    "à " + PhoneApp::format_distance(cab_->remaining_m())};
        case State::ARRIVED:
            // The countdown moves in steps of 5 s, which keeps the text steady between them: 12.3
            // s left reads 15, and exactly 10 s reads 10.
            return {"Ta voiture est là",
                    interact + " : monter · attend encore " + std::to_string(wait_step(o.wait_left_s())) + " s"};
        case State::ABOARD:
            return {o.destination.label + " · " + PhoneApp::format_distance(cab_->remaining_m()),
                    o.stop_requested ? "Arrêt demandé"
                                     : PhoneApp::_hint(PhoneApp::PHONE_ACTION) + " : passer le trajet, arrêt"};
        default: return {PhoneApp::APP_NAME, ""};
    }
}

std::array<std::string, 2> PhoneCab::draw(const engine::ui::Rect& body, float k) {
    const std::string close = PhoneApp::_hint(PhoneApp::PHONE_ACTION) + " : fermer";
    float y = body.y;
    // Writes one line at y and then moves y down by `after`. Sizes and steps are given unscaled
    // and multiplied by k here, so the order of the calls is the layout from top to bottom.
    const auto line = [&](std::string_view text, double size, engine::ui::Color color, float after) {
        app_._text({body.x, y}, text, size * k, color, body.width);
        y += after * k;
    };
    if (const CabOrder* r = receipt()) {
        if (r->state == State::PAID) {
            line("Course terminée", 24, app_._look.ink, 40);
            line("−" + Wallet::format(r->charged_cents), 44, app_._look.accent, 60);
            line(r->reason_text(), 20, app_._look.ink, 30);
            line(r->destination.label, 18, app_._look.muted, 28);
            line(PhoneApp::format_distance(r->done_m) + " parcourus", 18, app_._look.muted, 28);
            // Shown when less than the quote was charged: a ride quoted at 1200 cents and charged
            // 450 gets this line, one charged in full does not.
            if (r->charged_cents < r->price_cents) {
                line("Prix au prorata (devis " + Wallet::format(r->price_cents) + ")", 17, app_._look.muted, 26);
            }
        } else {
            line("Course annulée", 24, app_._look.ink, 40);
            line(r->reason_text(), 20, app_._look.muted, 32);
            if (r->charged_cents > 0) {
                line("Frais d'annulation : " + Wallet::format(r->charged_cents), 20, app_._look.ink, 32);
            } else {
                line("Sans frais", 20, app_._look.muted, 32);
            }
        }
        return {"Entrée : fermer le reçu", close};
    }
    if (view == "history") {
        line("Mes trajets", 24, app_._look.ink, 36);
        // Without a service the view still draws, with zeros and an empty list.
        const int count = available() ? cab_->stats.count : 0;
        const int64_t spent = available() ? cab_->stats.spent_cents : 0;
        line(std::to_string(count) + " course" + (count > 1 ? "s" : "") + " · " + Wallet::format(spent) + " dépensés", 17,
             app_._look.muted, 32);
        const std::vector<CabTrip> none;
        const std::vector<CabTrip>& trips = available() ? cab_->history : none;
        if (trips.empty()) line("Aucun trajet pour l'instant", 19, app_._look.muted, 30);
        // Shows at most the first seven trips, in the order the history holds them.
        for (size_t i = 0; i < trips.size() && i < 7; ++i) {
            const CabTrip& t = trips[i];
            // The label gives up 96 units of width to the price, which is right-aligned on the
            // same line; y therefore moves on only after both are written.
            app_._text({body.x, y}, t.label, 19.0 * k, app_._look.ink, body.width - 96.0f * k);
            app_._text({body.x, y}, Wallet::format(t.cents), 19.0 * k, app_._look.accent, body.width,
                       engine::ui::TextAlign::right);
            y += 24.0f * k;
            // A trip without a finite hour is shown as noon.
            line(PhoneApp::format_distance(t.m) + " · " + PauseMenu::hour_text(std::isfinite(t.hour) ? t.hour : 12.0), 15,
                 app_._look.muted, 26);
        }
        return {"Entrée : revenir", close};
    }
    const CabOrder* o = available() ? &cab_->order : nullptr;
    // Without a service the state falls to IDLE and the default case. The cases that call
    // trip_block() are reached only with an order, so o is not null there.
    const State s = o ? o->state : State::IDLE;
    const auto trip_block = [&] {
        line("Destination", 18, app_._look.muted, 24);
        line(o->destination.label, 20, app_._look.ink, 32);
        line("Prix de la course", 18, app_._look.muted, 24);
        line(Wallet::format(o->price_cents), 26, app_._look.ink, 36);
    };
    const std::string interact = PhoneApp::_hint("interact");
    switch (s) {
        case State::WAITING:
            line("Ta voiture arrive", 24, app_._look.ink, 36);
            line("≈ " + PhoneApp::format_duration(cab_->eta_s()), 44, app_._look.accent, 56);
            line("à " + PhoneApp::format_distance(cab_->remaining_m()), 20, app_._look.muted, 40);
            trip_block();
            // The hint follows cancel_armed(), so it returns to the first wording by itself when
            // the deadline passes.
            if (cancel_armed()) return {"Retour arrière encore : annuler", "gratuit tant qu'elle roule"};
            return {"Retour arrière : annuler la course", close};
        case State::ARRIVED:
            line("Ta voiture est là", 24, app_._look.ink, 36);
            line("Monte à bord", 34, app_._look.accent, 48);
            line(interact + " près de la voiture · elle attend encore " + std::to_string(wait_step(o->wait_left_s())) + " s",
                 17, app_._look.muted, 40);
            trip_block();
            if (cancel_armed()) {
                return {"Retour arrière encore : annuler",
                        "frais d'annulation : " + Wallet::format(CabFare::CANCEL_FEE_CENTS)};
            }
            return {"Retour arrière : annuler la course", close};
        case State::ABOARD:
            line("En route", 24, app_._look.ink, 36);
            line(PhoneApp::format_distance(cab_->remaining_m()), 44, app_._look.accent, 56);
            line("restants · ≈ " + PhoneApp::format_duration(cab_->eta_s()), 20, app_._look.muted, 40);
            trip_block();
            // Matches accept(): once a stop is requested, the skip button goes and the price note
            // takes its hint's place.
            if (o->stop_requested) {
                line("Arrêt demandé : la voiture se range", 18, app_._look.muted, 28);
                return {"Prix au prorata du trajet", close};
            }
            {
                const engine::ui::Rect button{body.x, y, body.width, 52.0f * k};
                app_._rect(button, app_._look.card_sel);
                app_._rect({button.x, button.y, 4.0f * k, button.height}, app_._look.accent);
                app_._text({button.x, button.y + 15.0f * k}, "Passer le trajet", 21.0 * k, app_._look.ink, button.width,
                           engine::ui::TextAlign::centre);
            }
            return {"Entrée : passer le trajet (même prix)", interact + " : demander l'arrêt · " + close};
        // Covers the time before a confirmed order, when the choice is made on the map and not
        // here.
        default: line("Choisis sur la carte", 24, app_._look.ink, 36); return {close, ""};
    }
}

}  // namespace game
