// Checks the pictures a "--capture-chargement" run took of the loading screen.
//   loading_check FIRST.png LAST.png POSTER.png...
// The two frames must differ where the bar is; the top of each, above the shade, must show a
// picture, not the plain graphite ground; the first frame's must be one of the posters (the
// rotation may have moved on, or be fading, by the last). Prints what it found; 0 when all hold.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/io/image.h"

namespace {

struct Mean {
    double r = 0, g = 0, b = 0;
};

Mean mean_of(const engine::io::Image& img, int x0, int y0, int x1, int y1) {
    Mean m;
    long n = 0;
    for (int y = y0; y < y1; y += 2) {
        for (int x = x0; x < x1; x += 2) {
            const size_t i = (static_cast<size_t>(y) * img.width + x) * img.channels;
            m.r += img.bytes[i];
            m.g += img.bytes[i + 1];
            m.b += img.bytes[i + 2];
            ++n;
        }
    }
    if (n > 0) m = {m.r / n, m.g / n, m.b / n};
    return m;
}

double gap(Mean a, Mean b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

bool fail(const std::string& what) {
    std::printf("ÉCHEC : %s\n", what.c_str());
    return false;
}

double detail(const engine::io::Image& img, int y1) {
    const Mean m = mean_of(img, 0, 0, img.width, y1);
    double v = 0;
    long n = 0;
    for (int y = 0; y < y1; y += 4) {
        for (int x = 0; x < img.width; x += 4) {
            const size_t i = (static_cast<size_t>(y) * img.width + x) * img.channels;
            v += std::abs(img.bytes[i] - m.r) + std::abs(img.bytes[i + 1] - m.g) + std::abs(img.bytes[i + 2] - m.b);
            ++n;
        }
    }
    return n > 0 ? v / n : 0;
}

// The top fifth of the frame: a picture with detail, not the graphite ground.
bool shows_picture(const engine::io::Image& frame, const char* name) {
    const Mean top = mean_of(frame, 0, 0, frame.width, frame.height / 5);
    const double d = detail(frame, frame.height / 5);
    std::printf("%s : haut de l'image (%.0f, %.0f, %.0f), écart moyen %.1f\n", name, top.r, top.g, top.b, d);
    if (gap(top, Mean{11, 12, 14}) < 30) return fail(std::string(name) + " : le haut de l'image est le fond graphite");
    return d > 8 || fail(std::string(name) + " : le haut de l'image est uni");
}

// The band of the frame compared with the posters: the second tenth from the top, below the
// credits notice that runs along the top edge.
constexpr double BAND_TOP = 0.1, BAND_BOTTOM = 0.2;

// That band of a poster scaled to cover the frame, under the shade as the loading screen draws
// it there (graphite at alpha 0.55 × t / 0.45 at the height t: 0.183 on average over the band).
Mean poster_band(const engine::io::Image& poster, int width, int height) {
    const double scale = std::max(double(width) / poster.width, double(height) / poster.height);
    const int px0 = static_cast<int>((poster.width * scale - width) / 2 / scale);
    const Mean m = mean_of(poster, px0, static_cast<int>(height * BAND_TOP / scale), poster.width - px0,
                           static_cast<int>(height * BAND_BOTTOM / scale));
    constexpr double shade = 0.55 / 0.45 * 0.5 * (BAND_TOP + BAND_BOTTOM);
    return {m.r * (1 - shade) + 11 * shade, m.g * (1 - shade) + 12 * shade, m.b * (1 - shade) + 14 * shade};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::printf("usage : loading_check PREMIERE.png DERNIERE.png AFFICHE.png...\n");
        return 2;
    }
    const auto first = engine::io::read_png(argv[1], "loading_check", 3);
    const auto last = engine::io::read_png(argv[2], "loading_check", 3);
    if (!first || !last) return fail("image illisible") ? 0 : 1;
    if (first->width != last->width || first->height != last->height) return fail("tailles différentes") ? 0 : 1;
    bool ok = shows_picture(*first, "première") & shows_picture(*last, "dernière");
    const Mean band = mean_of(*first, 0, static_cast<int>(first->height * BAND_TOP), first->width,
                              static_cast<int>(first->height * BAND_BOTTOM));
    double nearest = 1e9;
    for (int i = 3; i < argc; ++i) {
        const auto poster = engine::io::read_png(argv[i], "loading_check", 3);
        if (poster) nearest = std::min(nearest, gap(band, poster_band(*poster, first->width, first->height)));
    }
    std::printf("première : écart à l'affiche la plus proche %.0f\n", nearest);
    if (nearest > 40) ok = fail("la première image ne montre aucune des affiches");
    // Along the bar (right half, where the fill ends up), the last frame is lit, the first is not.
    const int y0 = static_cast<int>(first->height * (946.0 / 1080.0));
    const int y1 = static_cast<int>(first->height * (956.0 / 1080.0));
    const Mean a = mean_of(*first, first->width / 2, y0, first->width - first->width / 8, y1);
    const Mean b = mean_of(*last, last->width / 2, y0, last->width - last->width / 8, y1);
    std::printf("barre : début (%.0f, %.0f, %.0f), fin (%.0f, %.0f, %.0f)\n", a.r, a.g, a.b, b.r, b.g, b.b);
    if (gap(a, b) < 60) ok = fail("la barre ne change pas entre la première et la dernière image");
    return ok ? 0 : 1;
}
