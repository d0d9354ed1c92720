/*
 * Feeds the driver screens of the phone from a bound ride service and turns key presses into calls
 * on that service. Service signals reach the on_ handlers, which update the selection, the
 * first-seen times and the receipt, then ask the app to redraw; draw and band_lines read that
 * state back. The accept and back keys and the drawing settle what is on screen in one order: an
 * unexpired receipt, then a ride under way, then the online list. Offers are timed on the
 * service's clock, while the receipt, the cancel confirmation and the distance polls use the
 * replaceable clock member.
 */
#include "src/ui/phone_driver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glm/geometric.hpp>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_player.h"
#include "engine/core/scene_tree.h"
#include "engine/os/clock.h"
#include "engine/os/machine.h"
#include "src/player/contracts/player_character.h"
#include "src/profiles/wallet.h"
#include "src/rides/ride_service.h"
#include "src/ui/phone_app.h"

namespace game {
namespace {

using State = Ride::State;
using engine::ui::Color;
using engine::ui::Rect;

constexpr double PI = 3.14159265358979323846;

// Boarding still counts as the pick-up leg: until the state moves on, the screens show the pick-up
// point and the cancel hint says it is free.
bool to_pickup(const Ride& r) { return r.state == State::TO_PICKUP || r.state == State::BOARDING; }

std::string close_hint() { return PhoneApp::_hint(PhoneApp::PHONE_ACTION) + " : fermer"; }

// One tone of the beep appended: a sine under a 5 ms rise and a 30 ms fall.
void tone(std::vector<int16_t>& out, double hz, double length_s) {
    const auto frames = static_cast<size_t>(std::lround(length_s * PhoneDriver::BEEP_RATE));
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / PhoneDriver::BEEP_RATE;
        // The two ramps multiply, so the tone starts from zero and falls back towards it; cut off
        // abruptly, the wave would click. At t = 0.0025 s the rise gives 0.5, and in the 0.07 s
        // tone the fall starts at t = 0.04 s.
        const double envelope = std::min(t / 0.005, 1.0) * std::min((length_s - t) / 0.03, 1.0);
        // Peaks at 0.4 of the 16-bit range, about 13107, so the conversion below cannot overflow.
        const double v = std::sin(2.0 * PI * hz * t) * std::max(envelope, 0.0) * 0.4 * 32767.0;
        out.push_back(static_cast<int16_t>(std::lround(v)));
    }
}

}  // namespace

// now() calls clock without a check, so whatever replaces this default must be callable and count
// in milliseconds.
PhoneDriver::PhoneDriver(PhoneApp& app)
    : clock([] { return static_cast<double>(engine::os::Clock::msec_since_launch()); }), app_(app) {}

// Defaulted here because the header only forward-declares AudioPlayer, and unique_ptr needs the
// complete type to delete it.
PhoneDriver::~PhoneDriver() = default;

// --- static

std::string PhoneDriver::ride_step(const Ride& ride) {
    const std::string& name = ride.client_name;
    switch (ride.state) {
        case State::TO_PICKUP: return "Rejoins " + name;
        case State::BOARDING: return name + " monte à bord";
        case State::TO_DROPOFF: return "Dépose " + name;
        case State::ALIGHTING: return name + " descend";
        default: return name;
    }
}

std::string PhoneDriver::_label_of(const RidePoint* point) {
    if (!point) return "";
    return point->label.empty() ? point->street : point->label;
}

std::string_view PhoneDriver::reason_text(std::string_view reason) {
    for (const auto& entry : REASONS) {
        if (entry.first == reason) return entry.second;
    }
    return "";
}

std::vector<int16_t> PhoneDriver::beep_samples() {
    std::vector<int16_t> samples;
    // The tones last 0.07 + 0.11 = 0.18 s, so room for 0.19 s takes both without a reallocation.
    samples.reserve(static_cast<size_t>(0.19 * BEEP_RATE));
    tone(samples, 988.0, 0.07);
    tone(samples, 1319.0, 0.11);
    return samples;
}

std::shared_ptr<const engine::audio::AudioClip> PhoneDriver::make_beep() {
    if (engine::os::Machine::is_headless()) return nullptr;
    engine::audio::AudioClipSettings settings;
    settings.channels = 1;
    settings.rate = BEEP_RATE;
    return engine::audio::AudioClip::from_pcm16(beep_samples(), settings);
}

void PhoneDriver::star(std::vector<glm::vec2>& points, std::vector<uint32_t>& colors, std::vector<uint32_t>& indices,
                       glm::vec2 centre, float radius, Color color) {
    // The batch may already hold other shapes, so the indices start from the vertices present
    // before this star. It adds 11 vertices and 30 indices.
    const auto first = static_cast<uint32_t>(points.size());
    const uint32_t rgba = color.rgba();
    points.push_back(centre);
    colors.push_back(rgba);
    for (int i = 0; i < 10; ++i) {
        // Straight up first (screen y grows down), 36° further for each point.
        const double a = static_cast<double>(i) * PI / 5.0;
        // Even points are the five tips, odd ones the notches between them.
        const float r = i % 2 == 0 ? radius : 0.45f * radius;
        points.emplace_back(centre.x + r * static_cast<float>(std::sin(a)), centre.y - r * static_cast<float>(std::cos(a)));
        colors.push_back(rgba);
    }
    for (uint32_t i = 0; i < 10; ++i) {
        indices.push_back(first);
        indices.push_back(first + 1 + i);
        // The modulo closes the fan: for i = 9 the third corner is first + 1, the top tip again.
        indices.push_back(first + 1 + (i + 1) % 10);
    }
}

// --- binding and state

void PhoneDriver::bind_service(RideService* service) {
    // Binding the same service again must not connect the handlers twice or lose the first-seen
    // times.
    if (service == service_.get()) return;
    if (RideService* old = service_.get()) {
        // The connections were made with the app as owner, so they are dropped by that owner; left
        // in place, a replaced service would go on driving these screens.
        old->online_changed.disconnect_owner(&app_);
        old->offers_changed.disconnect_owner(&app_);
        old->ride_changed.disconnect_owner(&app_);
        old->ride_finished.disconnect_owner(&app_);
    }
    service_ = engine::ObjectRef<RideService>(service);
    seen_.clear();
    if (service) {
        // The lambdas capture this driver although the app is the owner, so the driver must live
        // for as long as they stay connected.
        service->online_changed.connect(&app_, [this](bool) { on_online_changed(); });
        service->offers_changed.connect(&app_, [this](const std::vector<Ride>&) { on_offers_changed(); });
        service->ride_changed.connect(&app_, [this](const Ride&) { on_ride_changed(); });
        service->ride_finished.connect(&app_, [this](const Ride& r) { on_ride_finished(r); });
        // Offers already waiting are recorded as seen now, so the next offers_changed does not
        // take them for fresh ones and beep.
        const double t = service->now_ms();
        for (int i = 0; i < shown_count(); ++i) seen_.emplace_back(shown(i)->id, t);
    }
    app_._refresh();
}

RideService* PhoneDriver::service() const { return service_.get(); }

double PhoneDriver::service_now() const {
    const RideService* s = service();
    return s ? s->now_ms() : 0.0;
}

bool PhoneDriver::online() const {
    const RideService* s = service();
    return s && s->online;
}

int PhoneDriver::shown_count() const {
    const RideService* s = service();
    if (!s) return 0;
    return static_cast<int>(std::count_if(s->offers.begin(), s->offers.end(),
                                          [](const Ride& r) { return r.state == State::OFFERED; }));
}

const Ride* PhoneDriver::shown(int index) const {
    const RideService* s = service();
    if (!s || index < 0) return nullptr;
    for (const Ride& r : s->offers) {
        if (r.state != State::OFFERED) continue;
        // Only offers still OFFERED use up the index: with one OFFERED, one not and one OFFERED,
        // index 1 gives the third entry. The pointer refers into the service's own list, so it
        // must not be kept once that list may have changed.
        if (index-- == 0) return &r;
    }
    return nullptr;
}

const Ride* PhoneDriver::current() const {
    const RideService* s = service();
    return s && s->current && s->current->under_way() ? &*s->current : nullptr;
}

// An expired receipt is no longer returned but still sits in receipt_, so read it through here and
// not from the field.
const Ride* PhoneDriver::receipt() const { return receipt_ && now() < receipt_until_ ? &*receipt_ : nullptr; }

bool PhoneDriver::cancel_armed() const { return cancel_until_ > 0.0 && now() < cancel_until_; }

// The offline row comes last, after the capped cards, so there is at least one row: no offers give
// 1, five offers give 4.
int PhoneDriver::rows() const { return std::min(shown_count(), MAX_OFFERS) + 1; }

// Follows the selected offer by its id, since rows shift as offers come and go. With offers 7, 8,
// 9 and 8 selected, losing 7 moves the selection to row 0; losing 8 keeps row 1, which now holds
// 9.
void PhoneDriver::reselect() {
    const int n = rows();
    const int cards = n - 1;
    sel = std::clamp(sel, 0, n - 1);
    for (int i = 0; i < cards && sel_id >= 0; ++i) {
        if (shown(i)->id == sel_id) {
            sel = i;
            break;
        }
    }
    // With no offers row 0 is the offline row; when a first offer arrives, row 0 becomes its card
    // and the selection takes its id.
    sel_id = sel < cards ? shown(sel)->id : -1;
}

bool PhoneDriver::move(int step) {
    const int n = rows();
    const int before = sel;
    // In C++ the remainder of a negative number is not positive, hence the added n: from row 0 of
    // 4, a step of -1 gives (-1 + 4) % 4 = 3.
    sel = ((std::clamp(sel, 0, n - 1) + step) % n + n) % n;
    sel_id = sel < n - 1 ? shown(sel)->id : -1;
    return sel != before;
}

std::optional<glm::dvec2> PhoneDriver::player_xz() const {
    const PlayerCharacter* player =
        app_.tree() ? app_.tree()->first_in_group<PlayerCharacter>(PlayerCharacter::GROUP) : nullptr;
    if (!player) return std::nullopt;
    const glm::dvec3 p = player->world_origin();
    return glm::dvec2(p.x, p.z);
}

double PhoneDriver::remaining_m() const {
    const double t = now();
    // The service's answer is reused until REMAINING_MS has passed: polled at 1000, it is asked
    // again from 1250. Without a service the distance is 0.
    if (t >= next_poll_) {
        const RideService* s = service();
        remaining_ = s ? s->remaining_m() : 0.0;
        next_poll_ = t + REMAINING_MS;
    }
    return remaining_;
}

void PhoneDriver::beep() {
    // Counted before the headless exit, so the count can be checked where no sound is played.
    ++beeps_;
    if (engine::os::Machine::is_headless()) return;
    if (!beep_player_) {
        engine::audio::AudioPlayerSettings s;
        s.volume_db = static_cast<float>(BEEP_DB);
        beep_player_ = std::make_unique<engine::audio::AudioPlayer>(s);
        beep_player_->set_clip(make_beep());
    }
    beep_player_->play();
}

// --- service signals

void PhoneDriver::on_offers_changed() {
    const double t = service_now();
    bool fresh = false;
    std::vector<std::pair<int, double>> seen;
    // The list is rebuilt from the offers on show: known ones keep their first time, vanished ones
    // drop out, and an id that comes back later counts as fresh.
    for (int i = 0; i < shown_count(); ++i) {
        const int id = shown(i)->id;
        const auto it = std::find_if(seen_.begin(), seen_.end(), [id](const auto& e) { return e.first == id; });
        if (it != seen_.end()) {
            seen.push_back(*it);
        } else {
            seen.emplace_back(id, t);
            fresh = true;
        }
    }
    seen_ = std::move(seen);
    reselect();
    // Several fresh offers in one change make a single flash and beep, and an open phone makes
    // none.
    if (fresh && !app_.is_open) {
        app_.flash_band(FLASH_S);
        beep();
    }
    app_._refresh();
}

void PhoneDriver::on_online_changed() {
    // The remembered id is forgotten first; otherwise reselect would jump back to that offer if it
    // were still listed.
    sel = 0;
    sel_id = -1;
    reselect();
    app_._refresh();
}

void PhoneDriver::on_ride_changed() {
    // The target may have changed from pick-up to destination, so the cached distance is dropped
    // and the next reading asks the service at once.
    next_poll_ = 0.0;
    app_._refresh();
}

void PhoneDriver::on_ride_finished(const Ride& ride) {
    // Kept as a copy, so the receipt does not depend on what the service does with its ride
    // afterwards.
    receipt_ = ride;
    receipt_until_ = now() + RECEIPT_S * 1000.0;
    // A half-confirmed cancel must not carry over, or a single press within its 3 s could cancel
    // the next ride.
    disarm();
    app_._refresh();
}

// --- keys

void PhoneDriver::accept() {
    // The receipt hides the list, so the press only closes it and cannot accept an offer out of
    // the player's sight.
    if (receipt()) {
        receipt_.reset();
        return;
    }
    RideService* s = service();
    if (!s || current()) return;
    const int cards = rows() - 1;
    if (sel < cards) {
        s->accept(shown(sel)->id);
    } else {
        s->set_online(false);
    }
}

void PhoneDriver::back() {
    if (receipt()) {
        receipt_.reset();
        return;
    }
    RideService* s = service();
    if (!s) return;
    if (current()) {
        // Cancelling takes two presses: the first arms it for CANCEL_CONFIRM_S, and a second
        // within those 3 s cancels. A later press only arms it again.
        if (cancel_armed()) {
            disarm();
            // A reason code needs an entry in REASONS to have a text on the receipt.
            s->cancel("joueur");
        } else {
            cancel_until_ = now() + CANCEL_CONFIRM_S * 1000.0;
        }
        return;
    }
    // On the offline row there is nothing to decline, so the key does nothing.
    if (sel < rows() - 1) s->decline(shown(sel)->id);
}

// --- drawing

int PhoneDriver::first_card(int fit) const {
    const int count = shown_count();
    const int cards = rows() - 1;
    // Scrolls just far enough for the selected card to be the last in view: with 3 offers, room
    // for 2 and row 2 selected, the first card is 2 - 2 + 1 = 1.
    if (sel < cards) return std::clamp(sel - fit + 1, 0, std::max(count - fit, 0));
    return std::max(count - fit, 0);
}

std::array<std::string, 2> PhoneDriver::draw(const Rect& body, float k) {
    if (const Ride* r = receipt()) return draw_receipt(*r, body, k);
    if (const Ride* r = current()) return draw_ride(*r, body, k);
    return draw_online(body, k);
}

void PhoneDriver::draw_card(const Ride& offer, const Rect& card, bool selected, float k) {
    app_._rect(card, selected ? app_._look.card_sel : app_._look.card);
    app_._rect({card.x, card.y, 4.0f * k, card.height}, selected ? app_._look.accent : CARD_EDGE);
    const float x = card.x + 18.0f * k;
    const float inner = card.width - 36.0f * k;
    // The name is held to 55 % of the line, which leaves room for the right-aligned earnings
    // beside it.
    app_._text({x, card.y + 12.0f * k}, offer.client_name, 23.0 * k, app_._look.ink, 0.55 * inner);
    app_._text({x, card.y + 10.0f * k}, Wallet::format(offer.payout_cents), 26.0 * k, app_._look.accent, inner,
               engine::ui::TextAlign::right);
    app_._text({x, card.y + 44.0f * k}, "De : " + _label_of(&offer.pickup), 18.0 * k, app_._look.muted, inner);
    app_._text({x, card.y + 66.0f * k}, "À : " + _label_of(&offer.dropoff), 18.0 * k, app_._look.ink, inner);
    const std::optional<glm::dvec2> me = player_xz();
    const std::string client =
        me ? "Client à " + PhoneApp::format_distance(glm::length(offer.pickup.xz - *me)) : std::string("Client");
    app_._text({x, card.y + 88.0f * k},
               client + " · " + PhoneApp::format_distance(offer.route_m) + " · " + PhoneApp::format_duration(offer.est_s),
               16.0 * k, app_._look.muted, inner);
    // The time left to take it, over the time since it was first seen.
    double first = service_now();
    // An offer without a first-seen time keeps the current time as its start, which shows as a
    // full bar.
    for (const auto& e : seen_) {
        if (e.first == offer.id) first = e.second;
    }
    // First seen at 10000 and expiring at 30000, an offer at 26000 has 4000 / 20000 = 0.2 left,
    // under the 0.25 where the bar turns to the alert colour. The floor of 1 ms avoids dividing by
    // zero, and the clamp leaves an expired offer with an empty bar.
    const double share =
        std::clamp((offer.expires_ms - service_now()) / std::max(offer.expires_ms - first, 1.0), 0.0, 1.0);
    const Rect track{x, card.y + card.height - 14.0f * k, inner, 4.0f * k};
    app_._rect(track, GAUGE_BG);
    if (share > 0.0) {
        app_._rect({track.x, track.y, static_cast<float>(track.width * share), track.height},
                   share < 0.25 ? PhoneApp::ALERT : app_._look.accent);
    }
}

std::array<std::string, 2> PhoneDriver::draw_online(const Rect& body, float k) {
    const int count = shown_count();
    const int cards = rows() - 1;
    const bool last = sel >= cards;
    float y = body.y;
    if (count == 0) {
        app_._text({body.x, body.y + 40.0f * k}, SEARCHING, 20.0 * k, app_._look.muted, body.width,
                   engine::ui::TextAlign::centre);
        y = body.y + 110.0f * k;
    } else {
        // A card takes 128 plus a gap of 10, and 46 is kept back for the offline row: at k = 1 a
        // body 400 high gives (400 - 46) / 138 = 2.56, so 2 cards.
        const int fit = std::clamp(static_cast<int>(std::floor((body.height - 46.0f * k) / (138.0f * k))), 0, MAX_OFFERS);
        const int first = first_card(fit);
        for (int i = first; i < std::min(first + fit, cards); ++i) {
            draw_card(*shown(i), {body.x, y, body.width, 128.0f * k}, i == sel, k);
            y += 138.0f * k;
        }
    }
    const Rect row{body.x, y, body.width, 46.0f * k};
    app_._rect(row, last ? app_._look.card_sel : app_._look.card);
    if (last) app_._rect({row.x, row.y, 4.0f * k, row.height}, app_._look.accent);
    app_._text({row.x, row.y + 12.0f * k}, OFFLINE_ROW, 20.0 * k, last ? app_._look.ink : app_._look.muted, row.width,
               engine::ui::TextAlign::centre);
    if (last) return {"Entrée : passer hors ligne", close_hint()};
    return {"Haut / Bas : choisir · Entrée : accepter", "Retour arrière : refuser · " + close_hint()};
}

std::array<std::string, 2> PhoneDriver::draw_ride(const Ride& ride, const Rect& body, float k) {
    float y = body.y;
    // Sizes and steps are given at scale 1. Each line moves y down by its own step, so adding or
    // dropping one shifts those below it.
    const auto line = [&](std::string_view text, double size, Color color, float after) {
        app_._text({body.x, y}, text, size * k, color, body.width);
        y += after * k;
    };
    const bool going = to_pickup(ride);
    line(ride_step(ride), 24, app_._look.ink, 40);
    line(going ? "Prise en charge" : "Destination", 18, app_._look.muted, 24);
    line(_label_of(going ? &ride.pickup : &ride.dropoff), 20, app_._look.ink, 36);
    line(PhoneApp::format_distance(remaining_m()), 44, app_._look.accent, 54);
    line("restants", 18, app_._look.muted, 40);
    line("Gain de la course", 18, app_._look.muted, 24);
    line(Wallet::format(ride.payout_cents), 26, app_._look.ink, 36);
    if (cancel_armed()) {
        return {"Retour arrière encore : annuler", going ? "gratuit avant la prise en charge" : "client à bord : rien payé"};
    }
    return {"Retour arrière : annuler la course", close_hint()};
}

std::array<std::string, 2> PhoneDriver::draw_receipt(const Ride& ride, const Rect& body, float k) {
    float y = body.y;
    const auto line = [&](std::string_view text, double size, Color color, float after) {
        app_._text({body.x, y}, text, size * k, color, body.width);
        y += after * k;
    };
    if (ride.state == State::PAID) {
        line("Course terminée", 24, app_._look.ink, 40);
        line(Wallet::format(ride.payout_cents + ride.tip_cents, true), 44, app_._look.accent, 58);
        if (ride.tip_cents > 0) line("dont pourboire " + Wallet::format(ride.tip_cents), 18, app_._look.muted, 30);
        // The stars go straight into the triangle batch of the app's picture. Without a picture
        // they are left out, but their height is still taken below. A rating of 3 lights stars 0
        // to 2.
        if (PhonePicture* pic = app_._target()) {
            const float r = 15.0f * k;
            for (int i = 0; i < 5; ++i) {
                const Color c = i < ride.rating ? app_._look.accent : Color{1.0f, 1.0f, 1.0f, 0.18f};
                star(pic->tri_points, pic->tri_colors, pic->tri_indices,
                     {body.x + r + 36.0f * k * static_cast<float>(i), y + r}, r, c);
            }
        }
        y += 46.0f * k;
        for (size_t i = 0; i < ride.notes.size() && i < 4; ++i) line(ride.notes[i], 17, app_._look.muted, 26);
    } else {
        line(ride.state == State::CANCELLED ? "Course annulée" : "Course interrompue", 24, app_._look.ink, 40);
        // An unknown reason gives an empty text, but the line still takes its height.
        line(reason_text(ride.fail_reason), 20, app_._look.muted, 32);
        line("Aucun gain", 20, app_._look.muted, 32);
    }
    return {"Entrée : fermer le reçu", close_hint()};
}

std::array<std::string, 2> PhoneDriver::band_lines() const {
    if (const Ride* r = receipt()) {
        if (r->state == State::PAID) {
            // Large enough for any int: the fixed text takes 11 bytes, the number at most 11 and
            // the terminator 1.
            char note[32];
            std::snprintf(note, sizeof note, " · note %d/5", r->rating);
            return {Wallet::format(r->payout_cents + r->tip_cents, true) + note, "Course terminée"};
        }
        return {r->state == State::CANCELLED ? "Course annulée" : "Course interrompue",
                std::string(reason_text(r->fail_reason))};
    }
    if (const Ride* r = current()) {
        return {ride_step(*r) + " · " + PhoneApp::format_distance(remaining_m()),
                _label_of(to_pickup(*r) ? &r->pickup : &r->dropoff)};
    }
    // Counts the offers beyond MAX_OFFERS too, so the band can announce 5 while the open list has
    // 3 cards.
    const int count = shown_count();
    std::string second = SEARCHING;
    if (count > 0) {
        second = std::to_string(count) + " offre" + (count > 1 ? "s" : "") + " · " +
                 PhoneApp::_hint(PhoneApp::PHONE_ACTION) + " pour voir";
    }
    return {std::string(PhoneApp::APP_NAME) + " · en ligne", second};
}

}  // namespace game
