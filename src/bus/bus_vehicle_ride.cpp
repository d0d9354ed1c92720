// A bus seen from aboard: its interior screens, its seated passengers and the half-second check
// that switches them with the ridden view and the camera's distance.

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/scene_tree.h"
#include "engine/os/folders.h"
#include "engine/scene3d/label3d.h"
#include "engine/ui/font.h"
#include "src/bus/bus_passengers.h"
#include "src/bus/bus_vehicle.h"
#include "src/player/contracts/player_character.h"
#include "src/tram/destination_sign.h"
#include "src/tram/ride_display.h"
#include "src/tram/ride_info.h"
#include "src/tram/vehicle_interior.h"

namespace game {
namespace {

constexpr float SCREEN_PIXEL = 0.0011f;   // m per pixel
constexpr int SCREEN_FONT_SIZE = 36;      // px
constexpr glm::vec4 SCREEN_COLOUR{1.0f, 0.78f, 0.3f, 1.0f};

const std::shared_ptr<const engine::ui::Font>& screen_font() {
    // Loaded for the first screen and kept for the later ones. If data_path() finds nothing, the
    // bare name is passed to the font instead.
    static std::shared_ptr<const engine::ui::Font> font;
    if (!font) {
        const auto path = engine::os::Folders::data_path(DestinationSign::FONT);
        font = std::make_shared<const engine::ui::Font>(path ? path->string() : std::string(DestinationSign::FONT));
    }
    return font;
}

}  // namespace

BusVehicle::~BusVehicle() = default;

void BusVehicle::_exit_tree() {
    // One forget_one() for the whole bus, however many passengers it had, and none for an empty
    // bus.
    if (!passengers_.empty()) {
        passengers_.clear();
        BusPassengers::forget_one();
    }
    engine::Node3D::_exit_tree();
}

void BusVehicle::periodic_check(double d2) {
    // d2 is a squared distance, hence the squared limit. Testing it first spares distant buses the
    // search for the player.
    const bool ridden = d2 < RIDDEN_VIEW * RIDDEN_VIEW && is_ridden();
    set_screens(ridden);
    if (ridden != ridden_view_) {
        // Set before apply_ranges(), which reads it to choose how far the detailed level reaches.
        ridden_view_ = ridden;
        apply_ranges();
    }
    const PeopledVehicle self{this, this, line_ ? std::string_view(line_->relation) : std::string_view()};
    // A ridden bus has passengers without asking wanted(); another bus asks, telling it whether it
    // has some now. With interiors off the answer is no in both cases.
    const bool want = interiors_on() && (ridden || BusPassengers::wanted(self, d2, !passengers_.empty()));
    set_passengers(want);
}

std::string BusVehicle::screen_text() const {
    const engine::SceneTree* t = tree();
    const auto* player = t ? t->first_in_group<PlayerCharacter>("player") : nullptr;
    // The player is found by its contract, so it is cast to a node to search below it. A step that
    // yields null leads to the general label.
    const auto* node = dynamic_cast<const engine::Node*>(player);
    const auto* display = node ? dynamic_cast<const RideDisplay*>(node->find_child(RideDisplay::NAME)) : nullptr;
    if (display && !display->line_text().empty()) return display->line_text() + "\n" + display->stop_text();
    return RideInfo::label(*this);
}

void BusVehicle::set_screens(bool on) {
    if (!on) {
        // A label may already have gone with its section, so each reference is tested before it is
        // freed.
        for (const auto& ref : screens_) {
            if (engine::Label3D* l = ref.get()) l->queue_free();
        }
        screens_.clear();
        return;
    }
    // Labels are made when the screens turn on; while they exist, later calls go straight to
    // refreshing the text.
    if (screens_.empty()) {
        engine::Label3DSettings settings;
        settings.font_size = SCREEN_FONT_SIZE;
        settings.pixel_size = SCREEN_PIXEL;
        settings.modulate = SCREEN_COLOUR;
        for (int i = 0; i < part_count(); ++i) {
            const VehicleInterior* room = interior(i);
            if (!room) continue;
            for (const InteriorScreen& s : room->screens) {
                auto* label = parts_[static_cast<size_t>(i)]->emplace_child<engine::Label3D>("ScreenText", screen_font(), settings);
                engine::Transform3D t;
                t.basis = glm::mat3(glm::rotate(glm::mat4(1.0f), s.yaw, glm::vec3(0.0f, 1.0f, 0.0f)));
                t.origin = {s.x, s.y, s.z};
                label->set_transform(t);
                label->set_cast_shadows(engine::render::ShadowCasting::off);
                screens_.emplace_back(label);
            }
        }
    }
    const std::string text = screen_text();
    for (const auto& ref : screens_) {
        if (engine::Label3D* l = ref.get(); l && l->text() != text) l->set_text(text);
    }
}

// Work is done in two cases: on with an empty list, or off with a filled one. In both, the flag
// equals empty().
void BusVehicle::set_passengers(bool on) {
    if (on != passengers_.empty()) return;  // nothing would change: spare the list's copy
    const PeopledVehicle self{this, this, line_ ? std::string_view(line_->relation) : std::string_view()};
    passengers_ = BusPassengers::update(self, on, passengers_);
}

}  // namespace game
