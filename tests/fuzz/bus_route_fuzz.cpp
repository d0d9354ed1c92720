// The bus line file: any "bus/bus_lines.json" reads without a fault and in bounded time, and
// every route it gives has a finite path no longer than the cap, with its stops along it.

#include <cmath>
#include <cstdint>

#include "src/bus/bus_route.h"
#include "src/npc/npc_keep_clear.h"
#include "tests/fuzz/fuzz_city.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up_city();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using game::BusRoute;
    (void)fuzz::write(BusRoute::FILE, fuzz::bytes_of(data, size));
    {
        const auto routes = BusRoute::read_routes();
        for (const auto& r : routes) {
            const double length = r->length();
            if (!std::isfinite(length) || length > BusRoute::MAX_LENGTH + 1.0) fuzz::broken("trajet plus long que le plafond");
            for (const game::BusStopPoint& s : r->stop_points) {
                if (!(s.distance >= 0.0 && s.distance <= length)) fuzz::broken("arrêt hors du trajet");
            }
            (void)r->position_at(length * 0.5);
        }
    }
    if (game::NpcKeepClear::lane_count() != 0) fuzz::broken("une voie à dégager survit à son trajet");
    game::NpcKeepClear::clear();
    return 0;
}
