/*
 * Turns the driven car's state into a dial composed of textures painted beforehand. Each frame
 * _process() takes a reading and advance() moves the fade, the night factor and the shown values;
 * these steps paint nothing and only mark what has become due. _draw() then does the due work in a
 * fixed order, layout first, and puts the pieces together. Face, needle, sign and both rings share
 * one atlas image whose regions layout() assigns, so a new screen size or canvas makes everything
 * due again.
 */
#include "src/ui/speedometer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/scene_tree.h"
#include "engine/os/user_args.h"
#include "src/player/contracts/player_character.h"
#include "src/systems/contracts/world_clock.h"
#include "src/ui/contracts/death_notice.h"
#include "src/ui/minimap_math.h"
#include "src/ui/speedometer_art.h"
#include "src/vehicles/vehicle_audio.h"
#include "src/vehicles/vehicle_base.h"
#include "src/vehicles/vehicle_lights.h"

namespace game {
namespace {

// Linearly from `from` towards `to` by `step`; a hair from the end counts as there, so that a
// fade of whole frames ends on its frame.
double move_toward(double from, double to, double step) {
    // The step is cut at the target: 0.95 towards 1 by 0.1 gives 1. Equal ends take the second
    // branch and stay put.
    const double next = from < to ? std::min(from + step, to) : std::max(from - step, to);
    return std::abs(to - next) < 1e-9 ? to : next;
}

}  // namespace

Speedometer::Speedometer() : CanvasItem(NODE_NAME, LAYER) {
    add_to_group(GROUP);
    set_visible(false);
}

int Speedometer::forced_state(std::span<const std::string> args) {
    const auto has = [&](std::string_view flag) { return std::find(args.begin(), args.end(), flag) != args.end(); };
    // The order of the tests is the order of precedence: "--no-speedometer" beats "--speedometer",
    // which beats the capture flags, so "--capture=x --speedometer" gives 1.
    if (has("--no-speedometer")) return -1;
    if (has("--speedometer")) return 1;
    for (const std::string& a : args) {
        if (a == "--capture" || a.starts_with("--capture=") || a == "--aircraft-capture") return -1;
    }
    return 0;
}

VehicleBase* Speedometer::driven_vehicle(const engine::SceneTree& tree) {
    const PlayerCharacter* player = tree.first_in_group<PlayerCharacter>(PlayerCharacter::GROUP);
    if (!player || !player->is_driving()) return nullptr;
    // A current vehicle of another type, or none, also gives nullptr.
    return dynamic_cast<VehicleBase*>(player->current_vehicle());
}

VehicleBase* Speedometer::vehicle() const { return vehicle_.get(); }

Speedometer::CarReading Speedometer::read(const VehicleBase& car) {
    CarReading r;
    r.kmh = SpeedometerMath::signed_kmh(car.linear_velocity(), car.global_transform().basis);
    r.throttle = car.throttle();
    // Without audio the rpm stays at -1, which later removes the gear and the rev counter. An
    // engine that is off reads 0 instead and keeps both.
    if (const VehicleAudio* audio = car.audio()) {
        r.gear = audio->gear();
        r.rpm = audio->engine_on() ? audio->rpm() : 0.0;
    }
    r.reverse = car.reverse_gear();
    r.headlights = car.lights() && car.lights()->headlights();
    return r;
}

void Speedometer::_enter_tree() {
    // Processing goes on during a pause, so that allowed() can notice it and hide the dial.
    set_process_mode(engine::ProcessMode::always);
    set_process(true);
    forced_ = forced_state(engine::os::UserArgs::current().all());
}

void Speedometer::_process(double delta) {
    VehicleBase* car = driven_vehicle(*tree());
    vehicle_ = engine::ObjectRef<VehicleBase>(car);
    if (!car) {
        // The fade-out still needs its frames after the player has left the car.
        advance(delta, nullptr);
        return;
    }
    const CarReading reading = read(*car);
    advance(delta, &reading);
}

bool Speedometer::allowed() const {
    // Only -1 has an effect here; +1 matters solely by overriding the capture flags in
    // forced_state().
    if (forced_ == -1 || !tree() || tree()->is_paused()) return false;
    // The death screen is looked up among the siblings at each call, and a missing one counts as
    // not shown.
    const auto* death = parent() ? dynamic_cast<const engine::CanvasItem*>(parent()->find_child(DeathNotice::NODE_NAME))
                                 : nullptr;
    return !(death && death->is_visible());
}

void Speedometer::advance(double delta, const CarReading* car) {
    // A dial that is not allowed vanishes at once, without a fade. Otherwise frames of 0.1 s move
    // it by a third each, so it is full after three.
    alpha_ = allowed() ? move_toward(alpha_, car ? 1.0 : 0.0, delta / FADE_TIME) : 0.0;
    if (alpha_ <= 0.0) {
        set_visible(false);
        // The next appearance starts with the needle at zero and without the sign, not with values
        // from the last drive.
        shown_kmh_ = 0.0;
        limit_on_ = false;
        headlights_ = false;
        limit_alpha_ = 0.0;
        return;
    }
    set_visible(true);
    poll_night(delta);
    // While the dial fades out after the player left the car, its values stay as they were.
    if (car) update_values(*car, delta);
    limit_alpha_ = move_toward(limit_alpha_, limit_on_ ? 1.0 : 0.0, delta / FADE_TIME);
}

void Speedometer::poll_night(double delta) {
    since_poll_ms_ += delta * 1000.0;
    // night_ starts at -1, so the first call polls whatever the elapsed time; after that the clock
    // is asked once per interval.
    if (night_ >= 0.0 && since_poll_ms_ < NIGHT_UPDATE_MS) return;
    since_poll_ms_ = 0.0;
    const WorldClock* clock = tree() ? tree()->first_in_group<WorldClock>(WorldClock::GROUP) : nullptr;
    const std::optional<double> sun = clock ? clock->sun_elevation() : std::nullopt;
    const double n = sun ? MinimapMath::night_factor(*sun) : 0.0;
    // Each accepted change repaints the whole atlas, so steps up to 0.02 are ignored. Exactly 0
    // and 1 are let through regardless: from 0.99 to 1 is only 0.01, yet full night is still
    // reached.
    if (std::abs(n - night_) > 0.02 || (n != night_ && (n == 0.0 || n == 1.0))) {
        night_ = n;
        parts_due_ = ALL;
        tach_due_ = readout_due_ = true;
    }
}

void Speedometer::update_values(const CarReading& car, double delta) {
    // Comes first, as the limit and the gear label below work from the smoothed speed, not from
    // the raw reading.
    shown_kmh_ = SpeedometerMath::smooth(shown_kmh_, car.kmh, delta);
    // The former state goes in as well, so the result can depend on whether the sign was already
    // on.
    limit_on_ = SpeedometerMath::over_limit(shown_kmh_, limit_on_);
    headlights_ = car.headlights;
    if (car.rpm >= 0.0) {
        gear_text_ = SpeedometerMath::gear_label(car.gear, shown_kmh_, car.throttle, car.reverse);
    } else {
        gear_text_.clear();
    }
    // True when the face and the text disagree: an empty text with a box painted, or a text
    // without one. Only then is the face painted again.
    if (gear_text_.empty() == face_gear_box_) {
        face_gear_box_ = !gear_text_.empty();
        parts_due_ |= FACE;
    }
    // Joins the values the readout shows, such as "48|2|false|true", so it is repainted only when
    // one of them changes. The night factor is not in it, as poll_night() marks the readout due
    // itself.
    char key[sizeof readout_key_];
    std::snprintf(key, sizeof key, "%d|%s|%s|%s", SpeedometerMath::display_kmh(shown_kmh_), gear_text_.c_str(),
                  limit_on_ ? "true" : "false", headlights_ ? "true" : "false");
    if (std::strcmp(key, readout_key_) != 0) {
        std::memcpy(readout_key_, key, sizeof key);
        readout_due_ = true;
    }
    // -1 means no rev counter at all, whereas 0 means one with every segment dim.
    const int lit = car.rpm >= 0.0 ? SpeedometerMath::tach_segments(car.rpm) : -1;
    if (lit != tach_lit_) {
        tach_lit_ = lit;
        tach_due_ = true;
    }
}

void Speedometer::layout(engine::ui::Canvas& canvas, glm::vec2 screen) {
    last_screen_ = screen;
    laid_out_on_ = &canvas;
    const engine::ui::Rect r = SpeedometerMath::dial_rect(glm::dvec2(screen));
    // The corner is rounded to whole pixels so that the painted images line up with the screen's;
    // the side is rounded up so that nothing is cut off.
    dial_ = {std::round(r.x), std::round(r.y), r.width, r.height};
    d_ = static_cast<int>(std::ceil(r.width));
    const auto d = static_cast<float>(d_);
    const float R = d / 2.0f;
    pivot_ = {std::ceil(0.16f * R), std::ceil(0.11f * R)};
    // The atlas is one row: face, needle with the sign beneath it, lit ring, dim ring, with gaps
    // between them. For a side of 200, R is 100, the needle starts at x = 202 and is 99 wide, the
    // sign lies at y = 24, the rings start at 303 and 505, and the image is 705 wide.
    needle_region_ = {d + 2.0f, 0.0f, std::ceil(0.99f * R), 2.0f * pivot_.y};
    const float l = std::ceil(0.36f * R);
    limit_region_ = {d + 2.0f, needle_region_.height + 2.0f, l, l};
    lit_region_ = {d + 4.0f + std::max(needle_region_.width, l), 0.0f, d, d};
    dim_region_ = {lit_region_.x + d + 2.0f, 0.0f, d, d};
    bake_.resize(static_cast<int>(dim_region_.x + d), d_);
    readout_.resize(d_, d_);
    for (engine::ui::ImageId* id : {&bake_image_, &readout_image_}) {
        // An id of 0 stands for no image yet, so the first layout removes nothing.
        if (*id) canvas.remove_image(*id);
    }
    bake_image_ = canvas.add_image(bake_.width(), bake_.height(), bake_.rgba());
    readout_image_ = canvas.add_image(d_, d_, readout_.rgba());

    // The fan's outer points lie far enough out that its chords clear the ring.
    const glm::vec2 centre(dial_.x + R, dial_.y + R);
    const double step = SpeedometerMath::SWEEP / SpeedometerMath::TACH_SEGMENTS;
    const auto W = static_cast<float>(bake_.width());
    const auto H = static_cast<float>(bake_.height());
    for (size_t k = 0; k < TACH_POINTS; ++k) {
        glm::vec2 offset(0.0f);
        // Point 0 is the centre. Point k lies at the start angle plus k - 1 steps, so the last one
        // falls on the end of the sweep.
        if (k > 0) {
            const double a = SpeedometerMath::START_ANGLE + static_cast<double>(k - 1) * step;
            offset = 0.97f * R * glm::vec2(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)));
        }
        tach_points_[k] = centre + offset;
        // The same offset serves the screen and both rings, so a triangle shows exactly the piece
        // of ring that belongs at its place.
        lit_uv_[k] = (glm::vec2(lit_region_.x + R, R) + offset) / glm::vec2(W, H);
        dim_uv_[k] = (glm::vec2(dim_region_.x + R, R) + offset) / glm::vec2(W, H);
    }
    parts_due_ = ALL;
    tach_due_ = readout_due_ = true;
}

// Paints one part a call and clears its bit, so after a layout the atlas takes four draws to
// complete. Each region is given by its left, top, right and bottom edges; together they cover the
// atlas without overlapping, so repainting one leaves the others intact.
void Speedometer::bake_part(engine::ui::Canvas& canvas) {
    const float R = static_cast<float>(d_) / 2.0f;
    // Before the first poll the factor is -1, which is painted as day.
    const double n = std::max(night_, 0.0);
    const int rings_x = static_cast<int>(lit_region_.x);
    SpeedometerBake::Box region;
    painter_.begin_frame();
    if (parts_due_ & FACE) {
        parts_due_ &= static_cast<uint8_t>(~FACE);
        region = {0, 0, d_, d_};
        SpeedometerArt::face(painter_, {R, R}, R, n, face_gear_box_);
    } else if (parts_due_ & LIT_RING) {
        parts_due_ &= static_cast<uint8_t>(~LIT_RING);
        region = {rings_x, 0, static_cast<int>(dim_region_.x), d_};
        SpeedometerArt::tach(painter_, {lit_region_.x + R, R}, R, n, SpeedometerMath::TACH_SEGMENTS);
    } else if (parts_due_ & DIM_RING) {
        parts_due_ &= static_cast<uint8_t>(~DIM_RING);
        region = {static_cast<int>(dim_region_.x), 0, bake_.width(), d_};
        SpeedometerArt::tach(painter_, {dim_region_.x + R, R}, R, n, 0);
    } else {
        parts_due_ &= static_cast<uint8_t>(~NEEDLE);
        region = {d_, 0, rings_x, d_};
        SpeedometerArt::needle(painter_, glm::vec2(needle_region_.x, needle_region_.y) + pivot_, R, n);
        const float l = limit_region_.width;
        SpeedometerArt::limit_sign(painter_, {limit_region_.x + l / 2, limit_region_.y + l / 2}, l / 2, n);
    }
    painter_.build(painted_list_);
    bake_.repaint_region(painted_list_, region);
    (void)canvas.update_image(bake_image_, bake_.rgba());
    // Counts finished rounds, not single parts.
    if (!parts_due_) ++bakes_;
}

void Speedometer::cut_tach() {
    lit_count_ = dim_count_ = 0;
    // With both counts at zero _draw() skips the rings, though they remain in the atlas.
    if (tach_lit_ < 0) return;
    for (uint32_t k = 0; k < static_cast<uint32_t>(SpeedometerMath::TACH_SEGMENTS); ++k) {
        const bool lit = static_cast<int>(k) < tach_lit_;
        auto& indices = lit ? lit_indices_ : dim_indices_;
        size_t& count = lit ? lit_count_ : dim_count_;
        // Segment k is the triangle of the centre and its two boundaries. With 3 lit, segments 0
        // to 2 put nine indices in the lit list and the rest go to the dim one.
        indices[count++] = 0;
        indices[count++] = k + 1;
        indices[count++] = k + 2;
    }
}

void Speedometer::paint_readout(engine::ui::Canvas& canvas) {
    const float R = static_cast<float>(d_) / 2.0f;
    painter_.begin_frame();
    SpeedometerArt::readout(painter_, {R, R}, R, std::max(night_, 0.0), SpeedometerMath::display_kmh(shown_kmh_),
                            gear_text_, limit_on_, headlights_);
    // The recording list is shared with bake_part(), so it has to be rebuilt here before it is
    // painted from.
    painter_.build(painted_list_);
    readout_.repaint(painted_list_);
    (void)canvas.update_image(readout_image_, readout_.rgba());
    ++repaints_;
}

void Speedometer::_draw(engine::ui::Canvas& canvas, glm::vec2 screen) {
    // Must come first, since it sets the regions and marks everything due for the steps below.
    if (screen != last_screen_ || &canvas != laid_out_on_) layout(canvas, screen);
    if (parts_due_) bake_part(canvas);
    if (tach_due_) cut_tach();
    if (readout_due_) paint_readout(canvas);
    // parts_due_ is not cleared here: bake_part() drops one bit a frame and the rest must wait for
    // the next draws.
    tach_due_ = readout_due_ = false;

    const auto a = static_cast<float>(alpha_);
    // The fade is applied while drawing, so it needs no repainting.
    const engine::ui::Color modulate{1.0f, 1.0f, 1.0f, a};
    const auto W = static_cast<float>(bake_.width());
    const auto H = static_cast<float>(bake_.height());
    const auto d = static_cast<float>(d_);
    const auto region = [&](const engine::ui::Rect& r) {
        return engine::ui::Rect{r.x / W, r.y / H, r.width / W, r.height / H};
    };
    const glm::vec2 at(dial_.x, dial_.y);
    // Later pieces cover earlier ones: face, ring sectors, readout, needle, then the sign.
    canvas.image(bake_image_, {at.x, at.y, d, d}, region({0.0f, 0.0f, d, d}), modulate);
    if (lit_count_) {
        canvas.image_triangles(bake_image_, tach_points_, lit_uv_, modulate, std::span(lit_indices_.data(), lit_count_));
    }
    if (dim_count_) {
        canvas.image_triangles(bake_image_, tach_points_, dim_uv_, modulate, std::span(dim_indices_.data(), dim_count_));
    }
    canvas.image(readout_image_, {at.x, at.y, d, d}, {0, 0, 1, 1}, modulate);
    // The needle's pivot sits on the dial's centre.
    const glm::vec2 centre = at + glm::vec2(d / 2.0f);
    // The rotation applies first, then the move to the centre. The needle is drawn from minus its
    // pivot, which puts the pivot at the origin it turns about.
    canvas.push_transform(engine::ui::Transform2D::translation(centre) *
                          engine::ui::Transform2D::rotation(static_cast<float>(SpeedometerMath::needle_angle(shown_kmh_))));
    canvas.image(bake_image_, {-pivot_.x, -pivot_.y, needle_region_.width, needle_region_.height}, region(needle_region_),
                 modulate);
    canvas.pop_transform();
    if (limit_alpha_ > 0.0) {
        const float R = d / 2.0f;
        const float l = limit_region_.width;
        // The sign is centred 0.12 R in from the dial's top-left corner: with R = 100 and a side
        // of 36 it starts 6 px outside. Both fades multiply, so two halves give a quarter.
        canvas.image(bake_image_, {at.x + 0.12f * R - l / 2, at.y + 0.12f * R - l / 2, l, l}, region(limit_region_),
                     modulate.with_alpha(a * static_cast<float>(limit_alpha_)));
    }
}

}  // namespace game
