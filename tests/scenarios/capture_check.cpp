// Checks a screenshot a capture run wrote: its size, that it is not one flat colour, and, for a
// view straight down from the table, that the water the mask shows is drawn in water colours
// (for any other water view, that some water is drawn).
//   capture_check PNG WIDTH HEIGHT [VIEWPOINT_ID DATA_DIR]
// or, for two shots of one view, that the second is at most RATIO times as bright as the first:
//   capture_check --plus-sombre BRIGHT_PNG DARK_PNG RATIO
// or, for two shots of one view, that the second leans further to blue than the first by at
// least MARGIN (the mean of blue minus red, 0..255):
//   capture_check --plus-bleu FIRST_PNG BLUER_PNG MARGIN
// or, for two shots of one view, that the second shows at least COUNT more thin light streaks
// (pixels lighter than both their neighbours two pixels left and right, as falling rain draws):
//   capture_check --stries DRY_PNG RAINY_PNG COUNT
// or, for a sunlit view, that at most MAX_SHARE (0..1) of its pixels have a channel at 250 or more:
//   capture_check --clairs PNG MAX_SHARE
// or, for a shot of walkers with a file of where their chests show (one line "a b" a walker: the
// offset from the picture's centre over half its height, right and up positive), that their
// tops are drawn in at least COUNT distinct colours:
//   capture_check --hauts PNG CHESTS_TXT COUNT
// or, for a street at night, that its band of ground (the lowest 40 % of the rows) is lit in
// pools: the mean brightness of its brightest tenth at least RATIO times its darkest tenth's:
//   capture_check --flaques PNG RATIO
// or, for two shots of one view, that at least MIN_SHARE (0..1) of their pixels differ by 8 or
// more in some channel:
//   capture_check --differentes FIRST_PNG SECOND_PNG MIN_SHARE
// or, for a shot with the public signs and its twin without them, that the signs draw at least
// COUNT pixels of red lettering (red above green and blue by more than twice) where the twin
// shows none, near white panel pixels (the red of an emergency sign on its white band):
//   capture_check --lettres-rouges SHOT_PNG TWIN_PNG COUNT
// or, for a street-level view, that the façades show at least COUNT edges of dark openings in
// light walls (a pixel of luminance under 110 with one lighter by more than 60 three pixels beside it):
//   capture_check --fenetres PNG COUNT
// or, for a view from the air, that at least COUNT pixels are drawn in the terracotta of tiled roofs
// (red above blue by more than 50 and above green by more than 25):
//   capture_check --tuiles PNG COUNT
// or, for the view of the yellow Titan crane, that at least COUNT pixels of the middle three
// fifths of the columns, where the crane stands, are drawn in its yellow paint (green
// above 110, red at most 80 above green and not under it, blue under half of green):
//   capture_check --jaune PNG COUNT
// or, for a street-level view along a sidewalk ("solc_…": the sidewalk in the lower middle, the
// carriageway in the lower right), that both show the texture of their paving (at least
// MIN_SHARE of the pixels differ by 3 or more in some channel from their right-hand neighbour)
// and still differ from each other in mean colour by at least 20 in some channel:
//   capture_check --sol PNG MIN_SHARE
// Prints what it found; exits 0 when every check holds.

#include <algorithm>
#include <cmath>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>
#include <string>

#include "engine/io/image.h"
#include "engine/map/map_coords.h"
#include "engine/map/map_streamer.h"
#include "src/world/viewpoints_data.h"
#include "src/systems/water_map.h"
#include "src/ui/minimap_math.h"

namespace {

struct Rgb {
    int r, g, b;
};

Rgb pixel(const engine::io::Image& img, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * img.width + x) * img.channels;
    return {img.bytes[i], img.bytes[i + 1], img.bytes[i + 2]};
}

// Water is drawn blue-green, well away from the greys, whites and greens of the land.
bool water_coloured(Rgb c) { return c.b > c.r + 30 && c.g > c.r; }

bool fail(const std::string& what) {
    std::printf("ÉCHEC : %s\n", what.c_str());
    return false;
}

bool check_flat(const engine::io::Image& img) {
    const Rgb first = pixel(img, 0, 0);
    int differing = 0;
    for (int y = 0; y < img.height; y += 4) {
        for (int x = 0; x < img.width; x += 4) {
            const Rgb c = pixel(img, x, y);
            if (std::abs(c.r - first.r) + std::abs(c.g - first.g) + std::abs(c.b - first.b) > 24) ++differing;
        }
    }
    std::printf("pixels différents du premier : %d\n", differing);
    return differing > 100 || fail("image d'une seule couleur");
}

// A view along the water: some of the picture is drawn in water colours.
bool check_water_seen(const engine::io::Image& img) {
    int points = 0;
    int drawn = 0;
    for (int y = 0; y < img.height; y += 4) {
        for (int x = 0; x < img.width; x += 4) {
            ++points;
            // The sky is blue too, but far bluer than green.
            const Rgb c = pixel(img, x, y);
            drawn += water_coloured(c) && c.b - c.g < 30 ? 1 : 0;
        }
    }
    std::printf("couleur d'eau : %d points sur %d\n", drawn, points);
    return drawn * 200 >= points || fail("pas d'eau dans la vue");
}

// For a view straight down, north up, each pixel stands for a ground point: the mask's water
// must be drawn as water, and the land not. Any other view must show some water.
bool check_water(const engine::io::Image& img, const std::string& id, const std::string& data_dir) {
    const engine::io::Json* vp = game::ViewpointsData::find(id);
    if (!vp) return fail("point de vue inconnu : " + id);
    if (!vp->contains("ortho")) return check_water_seen(img);
    game::WaterMap water;
    water.load(data_dir + "/hydro/water.json", data_dir + "/hydro/water_mask.png");
    const double view = (*vp)["ortho"].get<double>();  // m, visible height
    const double metres_per_pixel = view / img.height;
    const glm::dvec2 centre = engine::map::lonlat_to_tile((*vp)["lon"].get<double>(), (*vp)["lat"].get<double>());
    const double tile = engine::map::MapStreamer::tile_size();
    const auto ground = [&](double px, double py) {
        const glm::dvec2 m((px - img.width * 0.5) * metres_per_pixel, (py - img.height * 0.5) * metres_per_pixel);
        const glm::dvec2 ll = engine::map::tile_to_lonlat(centre + m / tile);
        return water.body_at_gps(ll.x, ll.y) != nullptr;
    };
    // Only points whose whole neighbourhood is water, or land, count: shores blur in the picture.
    const double margin = 15.0 / metres_per_pixel;  // pixels
    int water_points = 0, water_drawn = 0, land_points = 0, land_drawn = 0;
    for (int y = 8; y < img.height - 8; y += 8) {
        for (int x = 8; x < img.width - 8; x += 8) {
            const bool w = ground(x, y);
            bool uniform = true;
            for (int k = 0; k < 8 && uniform; ++k) {
                const double a = k * 0.785398;
                uniform = ground(x + std::cos(a) * margin, y + std::sin(a) * margin) == w;
            }
            if (!uniform) continue;
            const bool drawn = water_coloured(pixel(img, x, y));
            (w ? water_points : land_points) += 1;
            (w ? water_drawn : land_drawn) += drawn ? 1 : 0;
        }
    }
    std::printf("eau du masque : %d points, %d en couleur d'eau ; terre : %d points, %d en couleur d'eau\n", water_points,
                water_drawn, land_points, land_drawn);
    if (water_points < 50) return fail("trop peu d'eau dans la vue");
    if (water_drawn < water_points * 0.8) return fail("l'eau du masque n'est pas dessinée en eau");
    if (land_drawn > land_points * 0.1) return fail("la terre est dessinée en eau");
    return true;
}

}  // namespace

// Mean brightness 0..255 of the picture (Rec. 709 weights on the sRGB values).
double mean_brightness(const engine::io::Image& img) {
    double sum = 0.0;
    int n = 0;
    for (int y = 0; y < img.height; y += 2) {
        for (int x = 0; x < img.width; x += 2) {
            const Rgb c = pixel(img, x, y);
            sum += 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
            ++n;
        }
    }
    return n > 0 ? sum / n : 0.0;
}

int check_darker(const char* bright_path, const char* dark_path, double ratio) {
    const auto bright = engine::io::read_png(bright_path, "capture_check", 3);
    const auto dark = engine::io::read_png(dark_path, "capture_check", 3);
    if (!bright || !dark) return fail("image illisible") ? 0 : 1;
    const double b = mean_brightness(*bright);
    const double d = mean_brightness(*dark);
    std::printf("luminosité moyenne : %.1f puis %.1f (au plus %.2f fois attendu)\n", b, d, ratio);
    return d <= ratio * b || fail("la seconde image n'est pas assez sombre") ? 0 : 1;
}

// Mean of blue minus red over the picture.
double mean_blue_lean(const engine::io::Image& img) {
    double sum = 0.0;
    int n = 0;
    for (int y = 0; y < img.height; y += 2) {
        for (int x = 0; x < img.width; x += 2) {
            const Rgb c = pixel(img, x, y);
            sum += c.b - c.r;
            ++n;
        }
    }
    return n > 0 ? sum / n : 0.0;
}

int check_bluer(const char* first_path, const char* blue_path, double margin) {
    const auto first = engine::io::read_png(first_path, "capture_check", 3);
    const auto blue = engine::io::read_png(blue_path, "capture_check", 3);
    if (!first || !blue) return fail("image illisible") ? 0 : 1;
    const double a = mean_blue_lean(*first);
    const double b = mean_blue_lean(*blue);
    std::printf("bleu moins rouge moyen : %.1f puis %.1f (au moins %.1f de plus attendu)\n", a, b, margin);
    return b >= a + margin || fail("la seconde image n'est pas plus bleue") ? 0 : 1;
}

// Pixels lighter by at least 10 than both pixels two to the left and two to the right: the
// thin near-vertical light lines that rain streaks draw over any background.
int light_streak_pixels(const engine::io::Image& img) {
    const auto luma = [&](int x, int y) {
        const Rgb c = pixel(img, x, y);
        return (2 * c.r + 7 * c.g + c.b) / 10;
    };
    int n = 0;
    for (int y = 0; y < img.height; ++y) {
        for (int x = 2; x + 2 < img.width; ++x) {
            const int v = luma(x, y);
            if (v >= luma(x - 2, y) + 10 && v >= luma(x + 2, y) + 10) ++n;
        }
    }
    return n;
}

int check_streaks(const char* dry_path, const char* rainy_path, int count) {
    const auto dry = engine::io::read_png(dry_path, "capture_check", 3);
    const auto rainy = engine::io::read_png(rainy_path, "capture_check", 3);
    if (!dry || !rainy) return fail("image illisible") ? 0 : 1;
    const int a = light_streak_pixels(*dry);
    const int b = light_streak_pixels(*rainy);
    std::printf("pixels de stries claires : %d puis %d (au moins %d de plus attendu)\n", a, b, count);
    return b >= a + count || fail("la pluie ne se voit pas sur la seconde image") ? 0 : 1;
}

// Two shots of one view, with the minimap and without it: they must differ inside the disk the
// HUD places at the picture's size, and hardly anywhere beyond it and its north badge.
int check_minimap(const char* with_path, const char* without_path) {
    const auto with = engine::io::read_png(with_path, "capture_check", 3);
    const auto without = engine::io::read_png(without_path, "capture_check", 3);
    if (!with || !without) return fail("image illisible") ? 0 : 1;
    if (with->width != without->width || with->height != without->height) return fail("tailles différentes") ? 0 : 1;
    const engine::ui::Rect disk = game::MinimapMath::disk_rect({with->width, with->height}, 1.0);
    const double r = disk.width * 0.5;
    const double cx = disk.x + r, cy = disk.y + r;
    int inside = 0, inside_changed = 0, outside = 0, outside_changed = 0;
    for (int y = 0; y < with->height; ++y) {
        for (int x = 0; x < with->width; ++x) {
            const Rgb a = pixel(*with, x, y), b = pixel(*without, x, y);
            const bool changed = std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 30;
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (d < r * 0.95) {
                ++inside;
                inside_changed += changed ? 1 : 0;
            } else if (d > r * 1.12) {  // past the rim and the badge astride it
                ++outside;
                outside_changed += changed ? 1 : 0;
            }
        }
    }
    const double in = inside > 0 ? double(inside_changed) / inside : 0.0;
    const double out = outside > 0 ? double(outside_changed) / outside : 1.0;
    std::printf("minicarte : %.1f %% des pixels changés dans le disque, %.2f %% hors du disque\n", in * 100.0, out * 100.0);
    if (in < 0.5) return fail("le disque de la minicarte n'apparaît pas") ? 0 : 1;
    return out <= 0.01 || fail("la minicarte change l'image hors de son disque") ? 0 : 1;
}

// A sunlit view keeps its tones: at most `max_share` of its pixels have a channel at 250 or more.
int check_not_washed_out(const char* path, double max_share) {
    const auto img = engine::io::read_png(path, "capture_check", 3);
    if (!img) return fail("image illisible") ? 0 : 1;
    long clipped = 0;
    for (int y = 0; y < img->height; ++y) {
        for (int x = 0; x < img->width; ++x) {
            const Rgb c = pixel(*img, x, y);
            clipped += std::max({c.r, c.g, c.b}) >= 250 ? 1 : 0;
        }
    }
    const double share = double(clipped) / std::max(1L, long(img->width) * img->height);
    std::printf("pixels à 250 ou plus : %.1f %% (au plus %.1f %% attendus)\n", share * 100.0, max_share * 100.0);
    return share <= max_share || fail("l'image est délavée : trop de pixels au blanc") ? 0 : 1;
}

// The median colour of the square of side 2 × half + 1 around (x, y), clipped to the picture.
Rgb median_around(const engine::io::Image& img, int x, int y, int half) {
    std::vector<int> r, g, b;
    for (int j = std::max(0, y - half); j <= std::min(img.height - 1, y + half); ++j) {
        for (int i = std::max(0, x - half); i <= std::min(img.width - 1, x + half); ++i) {
            const Rgb c = pixel(img, i, j);
            r.push_back(c.r);
            g.push_back(c.g);
            b.push_back(c.b);
        }
    }
    const auto mid = [](std::vector<int>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    return {mid(r), mid(g), mid(b)};
}

// Two tops are told apart when their drawn colours differ by more than TOPS_APART (the sum of
// the three channels' differences): the same cloth lit alike across a square stays one colour,
// while the dark palettes' neighbours (navy and blue, burgundy and red) stay apart.
constexpr int TOPS_APART = 30;
constexpr int CHEST_HALF = 2;  // px: the chest is read over a 5 × 5 square

int check_tops(const char* path, const char* chests_path, int count) {
    const auto img = engine::io::read_png(path, "capture_check", 3);
    if (!img) return fail("image illisible") ? 0 : 1;
    std::ifstream chests(chests_path);
    if (!chests) return fail(std::string("poitrines illisibles : ") + chests_path) ? 0 : 1;
    std::vector<Rgb> distinct;
    int read = 0;
    double a = 0.0, b = 0.0;
    const double half_h = img->height * 0.5;
    while (chests >> a >> b) {
        const auto x = static_cast<int>(std::lround(img->width * 0.5 + a * half_h));
        const auto y = static_cast<int>(std::lround(half_h - b * half_h));
        if (x < 0 || y < 0 || x >= img->width || y >= img->height) continue;
        ++read;
        const Rgb c = median_around(*img, x, y, CHEST_HALF);
        std::printf("haut en (%d, %d) : %d %d %d\n", x, y, c.r, c.g, c.b);
        const bool known = std::any_of(distinct.begin(), distinct.end(), [&](const Rgb& d) {
            return std::abs(d.r - c.r) + std::abs(d.g - c.g) + std::abs(d.b - c.b) <= TOPS_APART;
        });
        if (!known) distinct.push_back(c);
    }
    std::printf("hauts : %d couleurs distinctes sur %d passants dans l'image (au moins %d attendues)\n",
                static_cast<int>(distinct.size()), read, count);
    return static_cast<int>(distinct.size()) >= count || fail("trop peu de couleurs de hauts dessinées") ? 0 : 1;
}

int check_pools(const char* path, double ratio) {
    const auto img = engine::io::read_png(path, "capture_check", 3);
    if (!img) return fail("image illisible") ? 0 : 1;
    std::vector<double> band;
    for (int y = img->height * 6 / 10; y < img->height; ++y) {
        for (int x = 0; x < img->width; ++x) {
            const Rgb c = pixel(*img, x, y);
            band.push_back(0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b);
        }
    }
    if (band.size() < 10) return fail("image trop petite") ? 0 : 1;
    std::sort(band.begin(), band.end());
    const size_t tenth = band.size() / 10;
    double dark = 0.0;
    double bright = 0.0;
    for (size_t i = 0; i < tenth; ++i) {
        dark += band[i];
        bright += band[band.size() - 1 - i];
    }
    dark /= static_cast<double>(tenth);
    bright /= static_cast<double>(tenth);
    // A black dark tenth counts as 1, so that an unlit street never passes by a division.
    const double found = bright / std::max(dark, 1.0);
    std::printf("bande de rue : dixième sombre %.1f, dixième clair %.1f, rapport %.2f (au moins %.2f attendu)\n", dark,
                bright, found, ratio);
    return found >= ratio || fail("la rue n'est pas éclairée par flaques") ? 0 : 1;
}

int check_different(const char* first_path, const char* second_path, double min_share) {
    const auto first = engine::io::read_png(first_path, "capture_check", 3);
    const auto second = engine::io::read_png(second_path, "capture_check", 3);
    if (!first || !second) return fail("image illisible") ? 0 : 1;
    if (first->width != second->width || first->height != second->height) return fail("tailles différentes") ? 0 : 1;
    long differing = 0;
    for (int y = 0; y < first->height; ++y) {
        for (int x = 0; x < first->width; ++x) {
            const Rgb a = pixel(*first, x, y);
            const Rgb b = pixel(*second, x, y);
            differing += std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) >= 8 ? 1 : 0;
        }
    }
    const double share = double(differing) / std::max(1L, long(first->width) * first->height);
    std::printf("pixels différents : %.2f %% (au moins %.2f %% attendus)\n", share * 100.0, min_share * 100.0);
    return share >= min_share || fail("les deux images sont pareilles") ? 0 : 1;
}

int luminance(Rgb c) { return (c.r * 299 + c.g * 587 + c.b * 114) / 1000; }

bool red_lettering(Rgb c) { return c.r >= 100 && c.r > 2 * c.g && c.r > 2 * c.b; }
bool panel_white(Rgb c) { return std::min({c.r, c.g, c.b}) >= 190; }

// Red letters on a white band that only the shot with the signs draws: a red pixel counts when
// the twin's is not red and a white band pixel of the shot lies within four pixels of it.
int check_red_lettering(const char* shot_path, const char* twin_path, int count) {
    constexpr int NEAR = 4;
    const auto shot = engine::io::read_png(shot_path, "capture_check", 3);
    const auto twin = engine::io::read_png(twin_path, "capture_check", 3);
    if (!shot || !twin) return fail("image illisible") ? 0 : 1;
    if (shot->width != twin->width || shot->height != twin->height) return fail("tailles différentes") ? 0 : 1;
    int found = 0, x0 = shot->width, y0 = shot->height, x1 = -1, y1 = -1;
    for (int y = 0; y < shot->height; ++y) {
        for (int x = 0; x < shot->width; ++x) {
            if (!red_lettering(pixel(*shot, x, y)) || red_lettering(pixel(*twin, x, y))) continue;
            bool on_band = false;
            for (int dy = -NEAR; dy <= NEAR && !on_band; ++dy) {
                for (int dx = -NEAR; dx <= NEAR && !on_band; ++dx) {
                    const int u = x + dx, v = y + dy;
                    on_band = u >= 0 && v >= 0 && u < shot->width && v < shot->height && panel_white(pixel(*shot, u, v));
                }
            }
            if (!on_band) continue;
            ++found;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    }
    if (found > 0) std::printf("lettres rouges entre (%d, %d) et (%d, %d)\n", x0, y0, x1, y1);
    std::printf("lettres rouges sur fond blanc absentes du jumeau : %d pixels (au moins %d attendus)\n", found, count);
    return found >= count || fail("pas de lettres rouges d'enseigne dans l'image") ? 0 : 1;
}

// Windows and doors in lit façades: dark pixels with a light wall three pixels to one side.
int check_openings(const char* path, int count) {
    const auto img = engine::io::read_png(path, "capture_check", 3);
    if (!img) return fail("image illisible") ? 0 : 1;
    int edges = 0;
    for (int y = 0; y < img->height; ++y) {
        for (int x = 3; x + 3 < img->width; ++x) {
            const int dark = luminance(pixel(*img, x, y));
            if (dark >= 110) continue;
            const int light = std::max(luminance(pixel(*img, x - 3, y)), luminance(pixel(*img, x + 3, y)));
            edges += light - dark > 60 ? 1 : 0;
        }
    }
    std::printf("bords d'ouvertures sombres dans des murs clairs : %d (au moins %d attendus)\n", edges, count);
    return edges >= count || fail("les façades ne montrent ni fenêtres ni portes") ? 0 : 1;
}

// Tiled roofs seen from the air: pixels in the red-brown of their covering.
int check_tiled_roofs(const char* path, int count) {
    const auto img = engine::io::read_png(path, "capture_check", 3);
    if (!img) return fail("image illisible") ? 0 : 1;
    int tiles = 0;
    for (int y = 0; y < img->height; ++y) {
        for (int x = 0; x < img->width; ++x) {
            const Rgb c = pixel(*img, x, y);
            tiles += c.r - c.b > 50 && c.r - c.g > 25 ? 1 : 0;
        }
    }
    std::printf("pixels de toits de tuiles : %d (au moins %d attendus)\n", tiles, count);
    return tiles >= count || fail("aucun toit dans la couleur de sa couverture") ? 0 : 1;
}

int check_yellow_paint(const char* path, int count) {
    const auto img = engine::io::read_png(path, "capture_check", 3);
    if (!img) return fail("image illisible") ? 0 : 1;
    int yellow = 0;
    for (int y = 0; y < img->height; ++y) {
        for (int x = img->width / 5; x < img->width * 4 / 5; ++x) {
            const Rgb c = pixel(*img, x, y);
            yellow += c.g > 110 && c.r >= c.g && c.r - c.g < 80 && 2 * c.b < c.g ? 1 : 0;
        }
    }
    std::printf("pixels de peinture jaune au milieu : %d (au moins %d attendus)\n", yellow, count);
    return yellow >= count || fail("la grue jaune n'est pas dans l'image") ? 0 : 1;
}

// A rectangle of the picture given in shares of its width and height.
struct Region {
    const char* name;
    double x0, y0, x1, y1;
};

struct RegionLook {
    double mean[3] = {0.0, 0.0, 0.0};
    double textured = 0.0;  // share of pixels unlike their right-hand neighbour
};

RegionLook look_of(const engine::io::Image& img, const Region& r) {
    RegionLook out;
    const int x0 = static_cast<int>(r.x0 * img.width), x1 = static_cast<int>(r.x1 * img.width);
    const int y0 = static_cast<int>(r.y0 * img.height), y1 = static_cast<int>(r.y1 * img.height);
    long n = 0, differing = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x + 1 < x1; ++x) {
            const Rgb c = pixel(img, x, y);
            const Rgb next = pixel(img, x + 1, y);
            out.mean[0] += c.r;
            out.mean[1] += c.g;
            out.mean[2] += c.b;
            differing += std::max({std::abs(c.r - next.r), std::abs(c.g - next.g), std::abs(c.b - next.b)}) >= 3 ? 1 : 0;
            ++n;
        }
    }
    for (double& m : out.mean) m /= static_cast<double>(std::max(n, 1L));
    out.textured = static_cast<double>(differing) / static_cast<double>(std::max(n, 1L));
    return out;
}

// Share of the green pixels (green above red and blue) in the rows [top, bottom) of a picture,
// as fractions of its height.
double green_share(const engine::io::Image& img, double top, double bottom) {
    int green = 0, n = 0;
    for (int y = static_cast<int>(top * img.height); y < static_cast<int>(bottom * img.height); y += 2) {
        for (int x = 0; x < img.width; x += 2) {
            const Rgb c = pixel(img, x, y);
            green += c.g > c.r + 8.0 && c.g > c.b + 8.0 ? 1 : 0;
            ++n;
        }
    }
    return n > 0 ? static_cast<double>(green) / n : 0.0;
}

// A summer and a late-autumn picture of one view of trees over a lawn: above the street (rows
// 0 to 0.55) the autumn one is less green, by at least `drop`; below, the lawn keeps its green
// (within 0.05 of the summer share, and over half of it green in both).
int check_seasons(const char* summer_path, const char* autumn_path, double drop) {
    constexpr double STREET = 0.55;
    const auto summer = engine::io::read_png(summer_path, "capture_check", 3);
    const auto autumn = engine::io::read_png(autumn_path, "capture_check", 3);
    if (!summer || !autumn) return fail("image illisible") ? 0 : 1;
    const double su = green_share(*summer, 0.0, STREET), au = green_share(*autumn, 0.0, STREET);
    const double sl = green_share(*summer, STREET, 1.0), al = green_share(*autumn, STREET, 1.0);
    std::printf("vert au-dessus de la rue : %.2f puis %.2f (au moins %.2f de moins attendu)\n", su, au, drop);
    std::printf("vert de la pelouse : %.2f puis %.2f\n", sl, al);
    const bool barer = au <= su - drop || fail("les arbres de la seconde image ne sont pas moins verts");
    const bool lawn = (sl > 0.5 && al > 0.5 && al >= sl - 0.05) || fail("la pelouse n'est pas aussi verte");
    return barer && lawn ? 0 : 1;
}

int check_ground(const char* path, double min_share) {
    const auto img = engine::io::read_png(path, "capture_check", 3);
    if (!img) return fail("image illisible") ? 0 : 1;
    const Region sidewalk{"trottoir", 0.41, 0.75, 0.64, 0.97};
    const Region carriageway{"chaussée", 0.84, 0.58, 0.98, 0.75};
    bool ok = true;
    RegionLook looks[2];
    int i = 0;
    for (const Region& r : {sidewalk, carriageway}) {
        looks[i] = look_of(*img, r);
        std::printf("%s : couleur moyenne (%.0f, %.0f, %.0f), pixels texturés %.2f (au moins %.2f attendus)\n", r.name,
                    looks[i].mean[0], looks[i].mean[1], looks[i].mean[2], looks[i].textured, min_share);
        ok = (looks[i].textured >= min_share || fail("sol sans texture")) && ok;
        ++i;
    }
    double apart = 0.0;
    for (int c = 0; c < 3; ++c) apart = std::max(apart, std::abs(looks[0].mean[c] - looks[1].mean[c]));
    std::printf("écart des couleurs moyennes : %.0f (au moins 20 attendus)\n", apart);
    ok = (apart >= 20.0 || fail("trottoir et chaussée de la même couleur")) && ok;
    return ok ? 0 : 1;
}

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--sol") return check_ground(argv[2], std::atof(argv[3]));
    if (argc == 5 && std::string(argv[1]) == "--hauts") return check_tops(argv[2], argv[3], std::atoi(argv[4]));
    if (argc == 4 && std::string(argv[1]) == "--fenetres") return check_openings(argv[2], std::atoi(argv[3]));
    if (argc == 4 && std::string(argv[1]) == "--tuiles") return check_tiled_roofs(argv[2], std::atoi(argv[3]));
    if (argc == 4 && std::string(argv[1]) == "--jaune") return check_yellow_paint(argv[2], std::atoi(argv[3]));
    if (argc == 5 && std::string(argv[1]) == "--stries") return check_streaks(argv[2], argv[3], std::atoi(argv[4]));
    if (argc == 5 && std::string(argv[1]) == "--plus-sombre") return check_darker(argv[2], argv[3], std::atof(argv[4]));
    if (argc == 5 && std::string(argv[1]) == "--saisons") return check_seasons(argv[2], argv[3], std::atof(argv[4]));
    if (argc == 5 && std::string(argv[1]) == "--plus-bleu") return check_bluer(argv[2], argv[3], std::atof(argv[4]));
    if (argc == 4 && std::string(argv[1]) == "--minicarte") return check_minimap(argv[2], argv[3]);
    if (argc == 4 && std::string(argv[1]) == "--clairs") return check_not_washed_out(argv[2], std::atof(argv[3]));
    if (argc == 4 && std::string(argv[1]) == "--flaques") return check_pools(argv[2], std::atof(argv[3]));
    if (argc == 5 && std::string(argv[1]) == "--differentes") return check_different(argv[2], argv[3], std::atof(argv[4]));
    if (argc == 5 && std::string(argv[1]) == "--lettres-rouges") return check_red_lettering(argv[2], argv[3], std::atoi(argv[4]));
    if (argc != 4 && argc != 6) {
        std::fprintf(stderr, "capture_check PNG LARGEUR HAUTEUR [POINT_DE_VUE DOSSIER_DONNEES]\n");
        return 2;
    }
    const auto img = engine::io::read_png(argv[1], "capture_check", 3);
    if (!img) return fail(std::string("image illisible : ") + argv[1]) ? 0 : 1;
    const int w = std::atoi(argv[2]);
    const int h = std::atoi(argv[3]);
    std::printf("%s : %d × %d\n", argv[1], img->width, img->height);
    bool ok = img->width == w && img->height == h;
    if (!ok) fail("taille attendue " + std::to_string(w) + " × " + std::to_string(h));
    ok = ok && check_flat(*img);
    if (ok && argc == 6) ok = check_water(*img, argv[4], argv[5]);
    return ok ? 0 : 1;
}
