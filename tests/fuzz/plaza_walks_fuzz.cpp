// The square file: any "npc/places.json" reads without a fault and in bounded time, its
// squares' walking loops are drawn and filed in the sidewalk network, and each square stays
// within the area cap.

#include <cstdint>

#include "engine/jobs/main_thread.h"
#include "src/npc/npc_keep_clear.h"
#include "src/npc/plaza_walks.h"
#include "src/npc/sidewalk_network.h"
#include "tests/fuzz/fuzz_city.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up_city();
    engine::jobs::claim_main_thread_if_unset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using game::PlazaWalks;
    (void)fuzz::write(PlazaWalks::FILE, fuzz::bytes_of(data, size));
    PlazaWalks::clear();
    for (const game::PlazaSquare& sq : PlazaWalks::plazas()) {
        if (!(sq.area <= PlazaWalks::MAX_AREA)) fuzz::broken("place plus grande que le plafond");
    }
    if (!PlazaWalks::plazas().empty()) {
        const glm::dvec2 c = PlazaWalks::plazas().front().center;
        PlazaWalks::update_around({static_cast<float>(c.x), 0.0f, static_cast<float>(c.y)}, true);
    }
    PlazaWalks::clear();
    game::SidewalkNetwork::clear();
    return 0;
}
