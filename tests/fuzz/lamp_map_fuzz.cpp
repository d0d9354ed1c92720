// The lamp light map: lamps and coloured sources of any position, colour, reach and length (the
// input read as numbers, eight bytes each) are drawn without a fault, and every coloured source
// drawn is kept within its bounds.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/scene3d/node3d.h"
#include "src/decor/lamp_light_map.h"
#include "src/decor/street_lights.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The input as numbers; the few bytes left over are dropped.
std::vector<double> numbers_of(const std::uint8_t* data, std::size_t size) {
    std::vector<double> out(size / sizeof(double));
    for (std::size_t k = 0; k < out.size(); ++k) std::memcpy(&out[k], data + k * sizeof(double), sizeof(double));
    return out;
}

std::vector<game::ColoredSource> sources;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up();
    game::LampLightMap::set_colored_provider([](const glm::vec4&, std::vector<game::ColoredSource>& out) {
        out.insert(out.end(), sources.begin(), sources.end());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using game::LampLightMap;
    const std::vector<double> v = numbers_of(data, size);
    const auto at = [&](std::size_t k) { return static_cast<float>(k < v.size() && std::abs(v[k]) < 1e30 ? v[k] : 0.0); };
    engine::Node3D owner;
    game::LampRegistration lamps{engine::ObjectRef<engine::Node3D>(&owner), {}};
    sources.clear();
    for (std::size_t k = 0; k + 8 <= v.size() && k < 8 * 64; k += 8) {
        lamps.group.points.emplace_back(at(k), at(k + 1), at(k + 2));
        lamps.group.sodium.push_back(static_cast<uint8_t>(data[k * sizeof(double)] % 4));
        game::ColoredSource s;
        s.pos = {at(k), at(k + 2)};
        s.color = {at(k + 3), at(k + 4), at(k + 5)};
        // The raw numbers, NaN and infinities included: the map clamps them itself.
        if (k + 6 < v.size()) s.reach = static_cast<float>(v[k + 6]);
        if (k + 7 < v.size()) s.half_length = static_cast<float>(std::fmod(v[k + 7], 1e6));
        s.yaw = at(k + 1);
        sources.push_back(s);
    }
    lamps.group.bounds = {-1e4F, -1e4F, 1e4F, 1e4F};
    const std::vector<game::LampRegistration> registry = {lamps};
    LampLightMap::invalidate();
    (void)LampLightMap::build({at(0), at(2)}, registry);
    for (const game::ColoredBlobSource& s : LampLightMap::colored_in({-1e4F, -1e4F, 1e4F, 1e4F})) {
        if (!(s.reach >= LampLightMap::COLORED_REACH_MIN && s.reach <= LampLightMap::COLORED_REACH_MAX)) fuzz::broken("portée hors des bornes");
    }
    return 0;
}
