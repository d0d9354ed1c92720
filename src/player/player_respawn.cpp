/*
 * Runs deaths and arrests through one coroutine, transfer, guarded by busy_. It waits for the
 * black fade, lets place_player choose a place and move the player, fades back in and starts the
 * closing message as a separate task. A landing is tried up to LANDING_TRIES times, each followed
 * by a wall check and a ground watch, before the start point is used instead. Since the player or
 * the menu can vanish during a wait, they are held by ObjectRef or fetched again, and tested
 * afterwards. Drawing only reads the opacities and the text that these tasks write.
 */
#include "src/player/player_respawn.h"

#include <array>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/os/clock.h"
#include "engine/physics/character_body.h"
#include "engine/physics/physics_world.h"
#include "src/home/contracts/home_respawn.h"
#include "src/player/player.h"
#include "src/profiles/content_policy.h"
#include "src/scenes/contracts/start_respawn.h"
#include "src/systems/surface_height.h"
#include "src/ui/contracts/death_notice.h"
#include "src/ui/contracts/teleport_menu.h"

namespace game {

namespace {

// With 16 directions a search tests at most 112 points, nearest ring first.
constexpr std::array<double, 7> RING_RADII = {1.0, 1.5, 2.0, 3.0, 4.0, 5.5, 8.0};
constexpr int RING_DIRECTIONS = 16;
constexpr double PI = 3.14159265358979323846;
constexpr float WALL_LIFT = 0.15f;  // m above the walkable height of a clear point

}  // namespace

PlayerRespawn::PlayerRespawn() : CanvasItem(NODE_NAME, LAYER) { set_process_mode(engine::ProcessMode::always); }

void PlayerRespawn::_enter_tree() {
    add_to_group(GROUP);
    register_as(NODE_NAME);
}

engine::Task<void> PlayerRespawn::player_died(std::string cause, std::string message, std::string note) {
    co_await transfer(std::move(cause), std::move(message), PublicPlaces::RESPAWN_TYPE, std::move(note));
}

engine::Task<void> PlayerRespawn::player_arrested(std::string note) {
    co_await transfer("arrete", {}, ARREST_TYPE, std::move(note));
}

engine::io::Json PlayerRespawn::teleport_location(const PublicPlace& place) {
    return engine::io::Json{{"id", place.id},           {"name", place.nom},           {"lon", place.lon_acces},
                            {"lat", place.lat_acces},   {"face_lon", place.face_lon},  {"face_lat", place.face_lat},
                            {"height", TELEPORT_HEIGHT}};
}

// After an arrest the note replaces the whole text; after a death it is appended, as in
// "Réapparition : Chez moi. " followed by the note.
std::string PlayerRespawn::closing_message(bool arrest, bool soft, std::string_view place_name, std::string_view note) {
    if (arrest) {
        if (!note.empty()) return std::string(note);
        // The temporary string supplies the terminating zero that a string_view may lack, and it
        // lives until format has returned.
        return engine::format("Relâché : %s", place_name.empty() ? "commissariat" : std::string(place_name).c_str());
    }
    std::string text = soft ? std::string(SOFT_TEXT)
                            : engine::format("Réapparition : %s",
                                             place_name.empty() ? "point de départ" : std::string(place_name).c_str());
    if (!note.empty()) text = engine::format("%s. %s", text.c_str(), std::string(note).c_str());
    return text;
}

// Nullopt covers both "already clear" and "nothing clear found"; in either case the caller leaves
// the player where it is.
std::optional<glm::dvec2> PlayerRespawn::free_spot(glm::dvec2 here, const std::function<bool(glm::dvec2)>& clear) {
    if (clear(here)) return std::nullopt;
    for (const double r : RING_RADII) {
        for (int k = 0; k < RING_DIRECTIONS; ++k) {
            const double a = k * (2.0 * PI / RING_DIRECTIONS);
            const glm::dvec2 c = here + r * glm::dvec2(std::cos(a), std::sin(a));
            if (clear(c)) return c;
        }
    }
    return std::nullopt;
}

Player* PlayerRespawn::player() const { return tree() ? tree()->first_in_group<Player>(Player::GROUP) : nullptr; }

// The group comes first, and the registered service is the fallback. Null when neither has a menu.
TeleportMenu* PlayerRespawn::pause_menu() const {
    if (!tree()) return nullptr;
    if (auto* menu = tree()->first_in_group<TeleportMenu>(TeleportMenu::GROUP)) return menu;
    return tree()->service<TeleportMenu>(TeleportMenu::NODE_NAME).get();
}

engine::Task<void> PlayerRespawn::transfer(std::string cause, std::string message, std::string type, std::string note) {
    // No wait lies between the test and the set, so two calls cannot both get through.
    if (busy_) co_return;
    busy_ = true;
    died.emit(cause);
    // Every type other than the emergency one is treated as an arrest, which shows no death
    // screen.
    const bool arrest = type != PublicPlaces::RESPAWN_TYPE;
    const ContentPolicy* policy = ContentPolicy::find(*tree());
    const bool soft = policy && policy->death_mode() == "soft_respawn";
    engine::ObjectRef<DeathNotice> screen;
    if (!arrest) screen = tree()->service<DeathNotice>(DeathNotice::NODE_NAME);
    // The soft mode takes precedence over the death screen and also applies to arrests. An arrest
    // without it goes straight to the fade.
    if (soft) {
        co_await wait_real(SOFT_PAUSE);
    } else if (screen) {
        screen->show_death(message.empty() ? DeathNotice::DEFAULT_MESSAGE : message);
        co_await wait_real(DEATH_SCREEN_TIME);
    }
    co_await fade_to(1.0f, FADE_OUT);
    // Hidden only once the overlay is fully black, and the move below happens under the same
    // cover.
    if (screen) screen->hide();
    const RespawnPlace place = co_await place_player(arrest);
    // The record is written and busy_ cleared before the signal, so a listener sees the finished
    // transfer and may start another one.
    last_ = {cause, place.nom, static_cast<long long>(engine::os::Clock::msec_since_launch())};
    co_await fade_to(0.0f, FADE_IN);
    busy_ = false;
    respawned.emit(place.nom);
    // Started, not awaited: the transfer ends while the message is still on screen.
    start(show_message(closing_message(arrest, soft, place.nom, note)));
}

// Later choices override earlier ones: the emergency entrance, then home if it gives a
// destination, then the police station for an arrest. An arrest with no station known keeps the
// earlier choice, and with nothing found the place stays empty.
RespawnPlace PlayerRespawn::choose_place(const Player& p, bool arrest) const {
    const glm::dvec3 at = p.world_origin();
    RespawnPlace place;
    if (std::optional<PublicPlace> er = PublicPlaces::respawn_point(at)) {
        // The name is copied before the next line moves the place away.
        place.nom = er->nom;
        place.place = std::move(er);
    }
    if (const auto* home = tree()->first_in_group<HomeRespawn>(HomeRespawn::GROUP)) {
        engine::io::Json dest = home->respawn_location();
        if (dest.is_object() && !dest.empty()) place = RespawnPlace{std::nullopt, std::move(dest), HOME_NAME};
    }
    if (arrest) {
        if (std::optional<PublicPlace> station = PublicPlaces::nearest(ARREST_TYPE, at)) {
            // The null Json also discards a home destination, which land_at would otherwise prefer
            // to the station.
            place = RespawnPlace{station, engine::io::Json(), station->nom};
        }
    }
    return place;
}

engine::Task<RespawnPlace> PlayerRespawn::place_player(bool arrest) {
    engine::ObjectRef<Player> p(player());
    if (!p) co_return RespawnPlace{};
    // Chosen before the player leaves its vehicle, from the position where the transfer caught it.
    RespawnPlace place = choose_place(*p.get(), arrest);
    if (p->riding_tram()) p->leave_tram();
    if (p->is_driving()) p->exit_vehicle();
    const engine::ObjectRef<TeleportMenu> menu(pause_menu());
    if (place.empty()) {
        back_to_start(*p.get());
    } else if (menu) {
        bool landed = false;
        for (int attempt = 0; attempt < LANDING_TRIES && !landed; ++attempt) {
            // Checked on each round because the previous landing waited over many frames.
            if (!p || !menu) co_return place;
            landed = co_await land_at(place, *menu.get());
            if (!landed) {
                engine::log::warning("PlayerRespawn", engine::format("sous le sol à l'arrivée (%s), reposé", place.nom.c_str()));
            }
        }
        if (!p) co_return place;
        if (!landed) {
            // Going on from under the ground would leave the player falling for ever: the start
            // point is on ground that the start of the game has built.
            engine::log::warning("PlayerRespawn", engine::format("toujours sous le sol après %d arrivées (%s), retour au point de départ",
                                                                 LANDING_TRIES, place.nom.c_str()));
            back_to_start(*p.get());
            // Emptied so that the record, the signal and the closing message name the start point,
            // not the place that failed.
            place = RespawnPlace{};
        }
    } else if (place.place) {
        // Without a menu the player is set directly 1 m above the place, with no wall check or
        // ground watch.
        const glm::dvec3 at = place.place->position + glm::dvec3(0.0, 1.0, 0.0);
        p->place_at(at, place.place->yaw);
    }
    // Drops any speed left from before the move.
    if (p) p->set_velocity(glm::vec3(0.0f));
    co_return place;
}

engine::Task<bool> PlayerRespawn::land_at(const RespawnPlace& place, TeleportMenu& menu_node) {
    const engine::ObjectRef<TeleportMenu> menu(&menu_node);
    engine::ObjectRef<Player> p(player());
    if (!p) co_return false;
    // The state is changed before the teleport so that the previous one does not go on acting at
    // the destination.
    p->change_state("Idle");
    // Home brings its own destination object; otherwise place.place must be set, which
    // choose_place ensures for any place that is not empty. The wait that follows also ends if the
    // menu disappears.
    menu->teleport_to(place.teleport.is_object() ? place.teleport : teleport_location(*place.place));
    while (menu && menu->landing()) co_await engine::physics_frame();
    if (!p) co_return false;
    // Done before the watch, so that the ground is watched at the final spot.
    out_of_walls(*p.get());
    co_return co_await ground_watch();
}

// Adds up physics steps until GROUND_WATCH is reached, about 72 steps at 60 a second. With the
// walkable height at 5 m, a player below 4 m fails the landing at once, and so does a player that
// is gone.
engine::Task<bool> PlayerRespawn::ground_watch() {
    double watched = 0.0;
    while (watched < GROUND_WATCH) {
        co_await engine::physics_frame();
        watched += tree()->physics_step();
        const Player* p = player();
        if (!p) co_return false;
        const glm::vec3 at = p->global_position();
        if (at.y < SurfaceHeight::at(at.x, at.z) - UNDER_GROUND) co_return false;
    }
    co_return true;
}

// Tests whether a standing player would fit at a point. Without a physics world every point counts
// as clear, so the player is not moved.
bool PlayerRespawn::clear_at(const Player& p, glm::dvec2 xz) const {
    const engine::physics::PhysicsWorld* world = p.physics_world();
    if (!world) return true;
    engine::physics::BodyHandle self[1];
    int n = 0;
    if (p.body()) self[n++] = p.body()->handle();
    const double ground = SurfaceHeight::at(xz);
    // Room for a single hit is enough, since one overlap already rules the point out.
    std::array<engine::physics::OverlapHit, 1> hits;
    // Two spheres of 0.45 m radius stand in for the body: they span 0.15 to 1.05 m and 0.85 to
    // 1.75 m above the ground. The gap at the bottom keeps level ground from counting as a wall.
    for (const double lift : {0.6, 1.3}) {
        engine::physics::OverlapQuery q;
        q.shape = engine::physics::QueryShape::sphere(CLEAR_RADIUS);
        q.pose.position = glm::vec3(static_cast<float>(xz.x), static_cast<float>(ground + lift), static_cast<float>(xz.y));
        q.filter.exclude = std::span<const engine::physics::BodyHandle>(self, static_cast<size_t>(n));
        if (world->overlap(q, hits) > 0) return false;
    }
    return true;
}

void PlayerRespawn::out_of_walls(Player& p) const {
    const glm::vec3 at = p.global_position();
    const std::optional<glm::dvec2> spot = free_spot(glm::dvec2(at.x, at.z), [&](glm::dvec2 xz) { return clear_at(p, xz); });
    if (!spot) return;
    // The height is taken again at the new spot, as the ground there may differ from where the
    // player stood.
    const double y = SurfaceHeight::at(*spot) + WALL_LIFT;
    p.set_global_position(glm::vec3(static_cast<float>(spot->x), static_cast<float>(y), static_cast<float>(spot->y)));
    p.set_velocity(glm::vec3(0.0f));
}

void PlayerRespawn::back_to_start(Player& p) const {
    if (auto* start = dynamic_cast<StartRespawn*>(tree()->current_scene())) {
        start->respawn_at_start();
        return;
    }
    // Without the main scene the player is at least lifted onto the walkable surface.
    const glm::vec3 at = p.global_position();
    p.set_global_position(glm::vec3(at.x, static_cast<float>(SurfaceHeight::at(at.x, at.z) + START_LIFT), at.z));
}

// Counts real seconds, so neither a pause nor slowed game time stretches the transfer.
engine::Task<void> PlayerRespawn::wait_real(double s) {
    co_await engine::seconds(s, {.during_pause = true, .ignore_time_scale = true});
}

engine::Task<void> PlayerRespawn::fade_to(float target, double duration) {
    // Starts from the present opacity, so a fade begun partway does not jump.
    const float from = overlay_alpha_;
    double t = 0.0;
    while (t < duration) {
        co_await engine::next_frame();
        t += tree()->real_delta();
        const float k = static_cast<float>(std::min(1.0, t / duration));
        overlay_alpha_ = from + (target - from) * k;
    }
    // Lands exactly on the target, and at once when the duration is zero, as the loop with its
    // division is then skipped.
    overlay_alpha_ = target;
}

engine::Task<void> PlayerRespawn::show_message(std::string text) {
    // Each message takes a new number. An older task that finds a different number stops and
    // leaves the opacity to the newer one.
    const int serial = ++message_serial_;
    message_ = std::move(text);
    message_alpha_ = 1.0f;
    co_await wait_real(MESSAGE_TIME);
    double t = 0.0;
    while (t < MESSAGE_FADE && serial == message_serial_) {
        co_await engine::next_frame();
        t += tree()->real_delta();
        // Tested again because a newer message may have started during the wait. The opacity falls
        // evenly: 0.15 s into the 0.6 s fade it is 0.75.
        if (serial == message_serial_) message_alpha_ = static_cast<float>(std::max(0.0, 1.0 - t / MESSAGE_FADE));
    }
    if (serial == message_serial_) message_alpha_ = 0.0f;
}

void PlayerRespawn::_draw(engine::ui::Canvas& canvas, glm::vec2 screen) {
    if (overlay_alpha_ > 0.0f) {
        canvas.rect({0, 0, screen.x, screen.y}, {.fill = {0, 0, 0, overlay_alpha_}, .anti_aliased = false});
    }
    // Drawn after the black rectangle so that the text lies over it. The outline's opacity is tied
    // to the text's, so both fade together.
    if (message_alpha_ > 0.0f && !message_.empty()) {
        const engine::ui::TextStyle style{.size = 22, .color = {0.96f, 0.96f, 0.94f, message_alpha_}, .outline_width = 6,
                                          .outline_color = {0, 0, 0, 0.8f * message_alpha_},
                                          .align = engine::ui::TextAlign::centre};
        canvas.text(default_font(), {screen.x * 0.5f, screen.y - 150.0f}, message_, style);
    }
}

}  // namespace game
