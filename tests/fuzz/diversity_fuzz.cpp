// The looks file: any "npc/diversite.json" reads without a fault, and a look is made from it for
// every silhouette it names and for one it does not.

#include <cstdint>
#include <string>

#include "src/npc/npc_look.h"
#include "tests/fuzz/fuzz_city.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using game::NpcLook;
    (void)fuzz::write(NpcLook::FILE, fuzz::bytes_of(data, size));
    NpcLook::clear();
    for (const std::string scene : {"res://pnj/homme_adulte.glb", "pnj/femme_agee", ""}) {
        const std::string silhouette = NpcLook::silhouette_of(scene);
        (void)NpcLook::age_of(silhouette);
        (void)NpcLook::regions_of(silhouette);
        for (const double hour : {3.0, 15.0, 20.0}) {
            game::LookContext ctx;
            ctx.hour = hour;
            ctx.raining = hour > 10.0;
            ctx.saison = NpcLook::season_mix(static_cast<int>(hour * 17.0), hour);
            (void)NpcLook::make(static_cast<uint64_t>(hour * 1000.0), silhouette, ctx);
        }
    }
    return 0;
}
