// The car data files: any handling data file and car presets (driven and parked) read without
// a fault, and every profile, mode and preset they give is whole and finite.

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "src/vehicles/car_presets.h"
#include "src/vehicles/drive_tuning.h"
#include "src/vehicles/scripted_car.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void require_finite(double v) {
    if (!std::isfinite(v)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace game;
    const std::vector<std::string_view> files = fuzz::parts(fuzz::bytes_of(data, size), 3);
    (void)fuzz::write("vehicles/conduite.json", files[0]);
    (void)fuzz::write("vehicles/citadine.json", files[1]);
    (void)fuzz::write("vehicles/parked/suv.json", files[2]);
    for (const char* kind : {"citadine", "parked/suv", "inconnu"}) {
        const HandlingProfile& p = DriveTuning::profile(kind);
        for (const double v : {p.grip_front, p.grip_rear, p.power_per_kg, p.top_speed_kmh, p.lock_deg, p.steer_out_s,
                               p.crawl_speeds[0], p.crawl_speeds[1], p.brake_front}) {
            require_finite(v);
        }
    }
    for (const char* mode : {"arcade", "realiste", "autre"}) require_finite(DriveTuning::aids(mode).stability);
    (void)DriveTuning::ground_grip().dry("asphalt");
    const CarPreset& c = CarPresets::kind("citadine");
    const CarPreset& s = CarPresets::parked("suv");
    for (const double v : {c.mass, c.clearance, c.width, c.height, c.length, c.wheel_radius, s.length,
                           static_cast<double>(s.box.x), static_cast<double>(c.color.r)}) {
        require_finite(v);
    }
    // The scripted car reads the driven preset with its own defaults.
    const std::optional<engine::io::Json> preset = engine::io::read_json(fuzz::scratch() / "vehicles/citadine.json", "Fuzz", false);
    const ScriptedCarSize m = ScriptedCarSize::from_preset(preset ? &*preset : nullptr, "vehicles/citadine.json");
    for (const double v : {m.length, m.width, m.height, m.clearance}) {
        require_finite(v);
        if (v < 0.0 || v > 30.0) std::abort();
    }
    DriveTuning::clear();
    CarPresets::clear();
    return 0;
}
