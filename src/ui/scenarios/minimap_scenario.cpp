/*
 * Drives the minimap through four states and judges both the live node and the pictures drawn of
 * it. run() puts its own camera above the player's, freezes the clock, lays a route and a far
 * marker, then goes through north by day, east by day, east by night and minimap hidden, one
 * picture for each. Checks on the node are made as each state settles; the pictures are judged
 * together at the end, and only if all four were drawn. Each state differs from the one before in
 * a single thing, so the order of the steps decides which pictures can be compared.
 */
#include "src/ui/scenarios/minimap_scenario.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/object.h"
#include "engine/core/scene_tree.h"
#include "engine/io/file_system.h"
#include "engine/io/image.h"
#include "engine/os/machine.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/world3d.h"
#include "src/essais/scenario_launcher.h"
#include "src/essais/test_monitor.h"
#include "src/socle/captures_folder.h"
#include "src/systems/contracts/world_clock.h"
#include "src/ui/minimap.h"
#include "src/ui/minimap_layers.h"
#include "src/ui/minimap_math.h"

namespace game {
namespace {

// Rows follow each other from the top, four bytes a pixel: in an image 100 px wide, (3, 2) starts
// at byte (200 + 3) * 4 = 812. There is no bounds check, so callers clip x and y first.
const uint8_t* pixel(const engine::render::Image& image, int x, int y) {
    return &image.rgba[(static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4];
}

// The north badge's centre on the screen for a view heading.
glm::vec2 badge_centre(const Minimap& minimap, double heading) {
    const engine::ui::Rect disk = minimap.disk();
    const float r = disk.width * 0.5f;
    const glm::vec2 c(disk.x + r, disk.y + r);
    // BORDER is a share of the radius; taking off half of it puts the centre in the middle of the
    // border. run() asks for heading 0 to get the place at the top and π/2 for the one on the
    // left.
    return c + glm::vec2(MinimapMath::north_on_screen(heading)) * (r * (1.0f - static_cast<float>(Minimap::BORDER) * 0.5f));
}

// 11 % of the disk's radius, but at least 7 px: a disk 200 px wide gives 11, one 100 px wide would
// give 5.5 and gets 7.
float badge_radius(const Minimap& minimap) { return std::max(0.11f * minimap.disk().width * 0.5f, 7.0f); }

}  // namespace

engine::Task<engine::render::Image> MinimapScenario::drawn_picture() {
    auto* rs = engine::World3D::current().render;
    if (engine::os::Machine::is_headless() || !rs || !rs->is_gl()) {
        // The two frames are waited for here as well, so the scenario still advances when nothing
        // is drawn; callers recognise this case by is_empty().
        co_await engine::frames(2);
        co_return engine::render::Image{};
    }
    const uint64_t drawn = rs->frames_drawn();
    // Waits on the renderer's own count, not on engine frames: called at 500 drawn frames, it
    // resumes at 502, so a change made just before the call is in the picture.
    co_await engine::until([rs, drawn] { return rs->frames_drawn() >= drawn + 2; });
    co_return rs->viewport_get_image(rs->main_viewport());
}

// `step` is taken by value because the coroutine suspends before using it. The banner is hidden
// before the wait for new frames, or it would still be in the picture, and comes back as soon as
// the picture is read.
engine::Task<engine::render::Image> MinimapScenario::live_shot(engine::SceneTree& tree, std::string step) {
    TestMonitor::hide_banner(tree, true);
    engine::render::Image image = co_await drawn_picture();
    TestMonitor::hide_banner(tree, false);
    keep(image, "scenario_" + step);
    co_return image;
}

// A folder or file that can't be written is not a failed check: the pictures are a by-product, and
// the judging works on the images in memory.
void MinimapScenario::keep(const engine::render::Image& image, const std::string& name) {
    if (image.is_empty()) return;
    const std::filesystem::path folder = CapturesFolder::path();
    if (!engine::io::make_dirs(folder, "MinimapScenario")) return;
    const engine::io::Image png{image.width, image.height, 4, image.rgba};
    (void)engine::io::write_png(folder / (name + ".png"), png, "MinimapScenario");
}

int MinimapScenario::pixels_of(const engine::render::Image& image, glm::vec2 centre, float radius, Hue hue) {
    // The three tests exclude each other: red needs green below 120, gold needs it above 150, and
    // teal needs red below 90. So (220, 60, 50) counts as red, (230, 180, 60) as gold and (40,
    // 180, 170) as teal.
    const auto matches = [hue](const uint8_t* p) {
        switch (hue) {
        case Hue::red: return p[0] > 170 && p[1] < 120 && p[2] < 110;
        case Hue::gold: return p[0] > 200 && p[1] > 150 && p[1] < 225 && p[2] < 100;
        case Hue::teal: return p[0] < 90 && p[1] > 140 && p[2] > 140;
        }
        return false;
    };
    int n = 0;
    // Walks the square around the circle; the distance test below drops its corners.
    for (int y = static_cast<int>(centre.y - radius); y <= static_cast<int>(centre.y + radius); ++y) {
        for (int x = static_cast<int>(centre.x - radius); x <= static_cast<int>(centre.x + radius); ++x) {
            // Must come before pixel(): a circle near the screen's edge reaches outside the image.
            if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
            if (glm::length(glm::vec2(x, y) - centre) > radius) continue;
            n += matches(pixel(image, x, y)) ? 1 : 0;
        }
    }
    return n;
}

double MinimapScenario::ring_luminance(const engine::render::Image& image, const engine::ui::Rect& disk) {
    const float r = disk.width * 0.5f;
    const glm::vec2 c(disk.x + r, disk.y + r);
    double sum = 0.0;
    int n = 0;
    for (int y = static_cast<int>(disk.y); y < static_cast<int>(disk.y + disk.height) && y < image.height; ++y) {
        for (int x = static_cast<int>(disk.x); x < static_cast<int>(disk.x + disk.width) && x < image.width; ++x) {
            const float d = glm::length(glm::vec2(x, y) - c);
            // The loops bound x and y from above only, so negative ones are dropped here, before
            // pixel() reads them.
            if (x < 0 || y < 0 || d < 0.3f * r || d > 0.8f * r) continue;
            const uint8_t* p = pixel(image, x, y);
            // The Rec. 709 weights add up to 1, which keeps the result within 0..255: (100, 200,
            // 50) gives 21.26 + 143.04 + 3.61 = 167.91. They are applied to the stored values,
            // without linearising.
            sum += 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
            ++n;
        }
    }
    return n > 0 ? sum / n : 0.0;
}

MinimapScenario::Changed MinimapScenario::changed(const engine::render::Image& a, const engine::render::Image& b,
                                                  const engine::ui::Rect& disk) {
    Changed out;
    // Pictures that can't be compared give 0 for both shares, which fails a check that asks for a
    // minimum change inside.
    if (a.width != b.width || a.height != b.height || a.is_empty()) return out;
    const float r = disk.width * 0.5f;
    const glm::vec2 c(disk.x + r, disk.y + r);
    int inside = 0, outside = 0, inside_changed = 0, outside_changed = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const uint8_t* p = pixel(a, x, y);
            const uint8_t* q = pixel(b, x, y);
            // The limit is strict and alpha is ignored: 100 against 124 is the same, 100 against
            // 125 differs.
            const bool differs = std::abs(p[0] - q[0]) > 24 || std::abs(p[1] - q[1]) > 24 || std::abs(p[2] - q[2]) > 24;
            // The badge stands astride the rim: the ring about the disk's edge counts as neither.
            const float d = glm::length(glm::vec2(x, y) - c);
            // With a radius of 100 px, inside ends at 95 and outside begins after 130.
            if (d < r * 0.95f) {
                ++inside;
                inside_changed += differs ? 1 : 0;
            } else if (d > r * 1.3f) {
                ++outside;
                outside_changed += differs ? 1 : 0;
            }
        }
    }
    out.inside = inside > 0 ? static_cast<double>(inside_changed) / inside : 0.0;
    out.outside = outside > 0 ? static_cast<double>(outside_changed) / outside : 0.0;
    return out;
}

engine::Task<void> MinimapScenario::run(ScenarioLauncher& r) {
    engine::SceneTree& tree = *r.tree();
    const engine::ObjectRef<Minimap> minimap(tree.first_in_group<Minimap>(Minimap::GROUP));
    WorldClock* clock_found = tree.first_in_group<WorldClock>(WorldClock::GROUP);
    // The clock is found through its contract type; the cast to Object gives a reference that can
    // tell, after a wait, whether the node still exists.
    const engine::ObjectRef<engine::Object> clock_node(dynamic_cast<engine::Object*>(clock_found));
    engine::Camera3D* player_camera = engine::Camera3D::current();
    const engine::ObjectRef<engine::Camera3D> previous(player_camera);
    // Stops before anything has been changed, so there is nothing to put back.
    if (!r._check(minimap && clock_found && player_camera, "minicarte, horloge et caméra du joueur")) co_return;

    // A camera of the scenario's own, 2 m above the start, facing north: the minimap centres on it.
    auto* camera = tree.root()->emplace_child<engine::Camera3D>("CameraMinicarte");
    const engine::ObjectRef<engine::Camera3D> view(camera);
    const glm::vec3 at = player_camera->global_position() + glm::vec3(0.0f, 2.0f, 0.0f);
    camera->set_global_transform({glm::mat3(1.0f), at});
    camera->make_current();
    minimap->set_forced_visible(true);
    // North is towards negative z: three points in line at 0, 150 and 300 m from the camera. The
    // vector is kept so that the end can tell whether the route is still this one.
    const std::vector<glm::dvec2> route{{at.x, at.z}, {at.x, at.z - ROUTE_M * 0.5}, {at.x, at.z - ROUTE_M}};
    minimap->set_route(route);
    minimap->add_marker(MinimapDestination::KIND, {at.x + DESTINATION_M, at.z}, MinimapDestination::KIND,
                        {{"label", "Destination de la minicarte"}});
    // Frozen, the clock keeps the hour set here through all the waits, so night() is judged at a
    // known time.
    clock_found->freeze();
    clock_found->set_time(DAY_HOUR);
    co_await r._wait_sim(SETTLE);
    if (!minimap || !view || !clock_node) co_return r._fail("minicarte ou horloge disparue");
    r._check(minimap->is_visible(), "minicarte affichée");
    r._check(std::abs(minimap->view_heading()) < 1e-3, engine::format("cap nord (%.4f rad)", minimap->view_heading()));
    r._check(glm::length(minimap->center_world() - glm::dvec2(at.x, at.z)) < 0.01, "centrée sur la caméra libre");
    r._check(std::abs(minimap->radius_m() - MinimapMath::FOOT_RADIUS_M) < 1.0,
             engine::format("rayon à pied (%.1f m)", minimap->radius_m()));
    r._check(minimap->night() >= 0.0 && minimap->night() < 0.05, engine::format("jour : nuit %.3f", minimap->night()));
    const engine::render::Image day = co_await drawn_picture();

    // Facing east, north lies to the left of the disk.
    camera->set_global_transform({engine::Transform3D::yaw_basis(static_cast<float>(-M_PI / 2)), at});
    co_await r._wait_sim(0.2);
    if (!minimap || !view) co_return r._fail("minicarte disparue");
    r._check(std::abs(minimap->view_heading() - M_PI / 2) < 1e-3, engine::format("cap est (%.4f rad)", minimap->view_heading()));
    // A point 50 m north must land left of the disk's centre and level with it: x clearly
    // negative, y within half a pixel of 0.
    const glm::dvec2 north = minimap->world_to_disk(glm::dvec2(at.x, at.z - 50.0));
    r._check(north.x < -1.0 && std::abs(north.y) < 0.5, engine::format("le nord à gauche (%.1f, %.1f px)", north.x, north.y));
    const engine::render::Image east = co_await drawn_picture();

    // The camera stays facing east, so the night picture differs from the east one by the hour.
    clock_found->set_time(NIGHT_HOUR);
    co_await r._wait_sim(SETTLE);
    if (!minimap || !clock_node) co_return r._fail("minicarte ou horloge disparue");
    r._check(minimap->night() > 0.99, engine::format("nuit : %.3f", minimap->night()));
    const engine::render::Image night = co_await drawn_picture();
    // Camera and hour stay as they were, so what differs between the last two pictures can be put
    // down to the minimap.
    minimap->set_forced_visible(false);
    const engine::render::Image without = co_await drawn_picture();
    if (!minimap) co_return r._fail("minicarte disparue");
    r._check(!minimap->is_visible(), "minicarte masquée sur demande");

    // Written before the judging, so the pictures are there to look at when a check below fails.
    keep(day, "scenario_minicarte_1_nord");
    keep(east, "scenario_minicarte_2_est");
    keep(night, "scenario_minicarte_3_nuit");
    keep(without, "scenario_minicarte_4_sans");
    if (!day.is_empty() && !east.is_empty() && !night.is_empty() && !without.is_empty()) {
        const Minimap& shown = *minimap.get();
        const float badge = badge_radius(shown);
        // Both places are counted in both pictures: the letter must be at the expected one, and
        // not a single red pixel at the other, which also catches a badge that doesn't turn.
        const int top_day = pixels_of(day, badge_centre(shown, 0.0), badge, Hue::red);
        const int left_day = pixels_of(day, badge_centre(shown, M_PI / 2), badge, Hue::red);
        const int top_east = pixels_of(east, badge_centre(shown, 0.0), badge, Hue::red);
        const int left_east = pixels_of(east, badge_centre(shown, M_PI / 2), badge, Hue::red);
        r._check(top_day > 3 && left_day == 0, engine::format("face au nord, le « N » en haut (%d px rouges, %d à gauche)", top_day, left_day));
        r._check(left_east > 3 && top_east == 0, engine::format("face à l'est, le « N » à gauche (%d px rouges, %d en haut)", left_east, top_east));
        // The route runs from the centre towards north: up, then to the left.
        const engine::ui::Rect disk = shown.disk();
        const float rd = disk.width * 0.5f;
        const glm::vec2 c(disk.x + rd, disk.y + rd);
        // The two sampling circles are centred at half the radius and reach from 0.2 to 0.8 of it,
        // clear of the centre and the rim. Their centres are about 0.71 of the radius apart, more
        // than the 0.6 their radii add up to, so they don't overlap.
        const glm::vec2 up = c + glm::vec2(0.0f, -0.5f * rd), left = c + glm::vec2(-0.5f * rd, 0.0f);
        const int route_up = pixels_of(day, up, 0.3f * rd, Hue::gold);
        const int route_left = pixels_of(day, left, 0.3f * rd, Hue::gold);
        const int east_up = pixels_of(east, up, 0.3f * rd, Hue::gold);
        const int east_left = pixels_of(east, left, 0.3f * rd, Hue::gold);
        r._check(route_up > 10 && route_left == 0, engine::format("face au nord, l'itinéraire monte (%d px dorés, %d à gauche)", route_up, route_left));
        r._check(east_left > 10 && east_up == 0, engine::format("face à l'est, l'itinéraire part à gauche (%d px dorés, %d en haut)", east_left, east_up));
        // Searched over the whole disk, because the pin's place on the rim changes with the
        // heading.
        const int pin_day = pixels_of(day, c, rd, Hue::teal);
        const int pin_east = pixels_of(east, c, rd, Hue::teal);
        r._check(pin_day > 10 && pin_east > 10, engine::format("la destination lointaine tenue dans le disque (%d et %d px)", pin_day, pin_east));
        // The day value comes from the east picture, not the north one: it has the same heading as
        // the night one, so the ring covers the same piece of map.
        const double lum_day = ring_luminance(east, disk);
        const double lum_night = ring_luminance(night, disk);
        // A day value of 120 asks for less than 90 at night.
        r._check(lum_night < lum_day * DIMMER, engine::format("disque assombri la nuit (%.0f contre %.0f le jour)", lum_night, lum_day));
        const Changed diff = changed(night, without, disk);
        r._check(diff.inside > INSIDE_CHANGED && diff.outside < OUTSIDE_CHANGED,
                 engine::format("la minicarte ne change que son disque (%.0f %% dedans, %.1f %% dehors)", diff.inside * 100.0,
                                diff.outside * 100.0));
    }

    minimap->set_forced_visible(true);
    // A route that something else has set in the meantime is left alone.
    if (minimap->get_route() == route) minimap->clear_route();
    minimap->remove_marker(MinimapDestination::KIND);
    // The earlier camera takes over before the scenario's own is freed, so the view isn't left on
    // a node about to go.
    if (previous) previous->make_current();
    if (view) view->queue_free();
}

}  // namespace game
