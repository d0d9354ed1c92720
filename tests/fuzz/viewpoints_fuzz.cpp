// The photo index files of the viewpoint table: any "photos/*.json" reads without a fault and
// in bounded time, and every viewpoint it adds has an id and a finite place and camera.

#include <cmath>
#include <cstdint>

#include "src/essais/capture_director.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using game::CaptureDirector;
    const std::vector<std::string_view> files = fuzz::parts(fuzz::bytes_of(data, size), 2);
    (void)fuzz::write("photos/a.json", files[0]);
    (void)fuzz::write("photos/b.json", files[1]);
    const std::filesystem::path dir = fuzz::scratch() / "photos";
    for (const engine::io::Json& vp : CaptureDirector::photo_viewpoints(dir)) {
        if (!vp.is_object() || !vp.contains("id") || !vp["id"].is_string()) fuzz::broken("point de vue sans id");
        for (const char* key : {"lon", "lat", "alt", "yaw", "pitch"}) {
            if (!vp.contains(key) || !vp[key].is_number() || !std::isfinite(vp[key].get<double>())) fuzz::broken("point de vue non fini");
        }
    }
    (void)CaptureDirector::select_viewpoints({"commerce", "photo"}, dir);
    return 0;
}
