#pragma once
// BusTramView: a tram as the bus network's junction traffic sees it. The bus network analyses
// its routes first and the tram lines after them, so a tram's line is its index among the tram
// lines moved past the routes; everything else is the tram's own.

#include "src/tram/contracts/guided_vehicle.h"

namespace game {

class BusTramView final : public GuidedVehicle {
public:
    BusTramView(const GuidedVehicle& tram, int first_tram_line) : tram_(&tram), offset_(first_tram_line) {}

    [[nodiscard]] const GuidedVehicle& tram() const { return *tram_; }
    void set_offset(int first_tram_line) { offset_ = first_tram_line; }

    [[nodiscard]] int line() const override { return tram_->line() < 0 ? -1 : tram_->line() + offset_; }
    [[nodiscard]] bool parked() const override { return tram_->parked(); }
    [[nodiscard]] double head_distance() const override { return tram_->head_distance(); }
    [[nodiscard]] double tail_distance() const override { return tram_->tail_distance(); }
    [[nodiscard]] double body_length() const override { return tram_->body_length(); }
    [[nodiscard]] bool has_motion() const override { return tram_->has_motion(); }
    [[nodiscard]] double speed() const override { return tram_->speed(); }
    [[nodiscard]] bool is_stopped_at_platform() const override { return tram_->is_stopped_at_platform(); }
    [[nodiscard]] TramMotionState motion_state() const override { return tram_->motion_state(); }
    [[nodiscard]] double dwell_left() const override { return tram_->dwell_left(); }
    [[nodiscard]] double safety_gap() const override { return tram_->safety_gap(); }
    [[nodiscard]] std::string_view vehicle_name() const override { return tram_->vehicle_name(); }
    [[nodiscard]] std::string_view motion_state_name() const override { return tram_->motion_state_name(); }
    [[nodiscard]] int part_count() const override { return tram_->part_count(); }
    [[nodiscard]] engine::Transform3D part_transform(int i) const override { return tram_->part_transform(i); }
    [[nodiscard]] float part_length(int i) const override { return tram_->part_length(i); }
    [[nodiscard]] float width() const override { return tram_->width(); }
    [[nodiscard]] float body_height() const override { return tram_->body_height(); }
    [[nodiscard]] float horn_pitch() const override { return tram_->horn_pitch(); }
    [[nodiscard]] engine::ObjectRef<engine::Node> blocker() const override { return tram_->blocker(); }
    [[nodiscard]] double signal_ahead() const override { return tram_->signal_ahead(); }

private:
    const GuidedVehicle* tram_;
    int offset_;
};

}  // namespace game
