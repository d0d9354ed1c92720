/*
 * Turns poster records into finished images: each record is resolved to a viewpoint, shot by the
 * capture director, read back from the captures folder, shrunk and written under its own file
 * name. Posters are handled one after another, because a shot is recognised as written by the
 * director's counter having moved. A poster that fails is counted and the rest still run; the
 * total decides the process's exit code.
 */
#include "src/essais/affiche_rendu.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/file_system.h"
#include "src/essais/capture_director.h"
#include "src/world/viewpoints_data.h"
#include "src/socle/affiches.h"
#include "src/socle/captures_folder.h"

using engine::io::Json;

namespace game {

namespace {

std::string text_of(const Json& j, const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::vector<std::string> split(const std::string& list) {
    std::vector<std::string> out;
    size_t at = 0;
    // The bound is inclusive so that the last item, which has no comma after it, goes through the
    // same path. "a,,b," gives a and b; spaces are kept as part of an id.
    while (at <= list.size()) {
        size_t comma = list.find(',', at);
        if (comma == std::string::npos) comma = list.size();
        if (comma > at) out.push_back(list.substr(at, comma - at));
        at = comma + 1;
    }
    return out;
}

}  // namespace

AfficheRendu::AfficheRendu() : Node("AfficheRendu") { set_process_mode(engine::ProcessMode::always); }

std::optional<std::vector<std::string>> AfficheRendu::parse_args(const engine::os::UserArgs& args) {
    for (const std::string& a : args.all()) {
        if (a == "--affiche") return std::vector<std::string>{};
        // The prefix includes the equals sign and is 10 characters long, so only the list remains.
        // With nothing after the sign the list is empty, which asks for every poster, as the bare
        // option does.
        if (a.rfind("--affiche=", 0) == 0) return split(a.substr(10));
    }
    return std::nullopt;
}

std::optional<Json> AfficheRendu::viewpoint_of(const Json& entry) {
    const auto rendu = entry.find("rendu");
    if (rendu == entry.end() || !rendu->is_object()) return std::nullopt;
    const Json* row = ViewpointsData::find(text_of(*rendu, "point_de_vue"));
    if (!row) return std::nullopt;
    // The overrides go into a copy, so the table's row stays as it was for the next poster that
    // uses it.
    Json vp = *row;
    for (const auto& [key, value] : rendu->items()) {
        // These two keys select the row and size the output; they are not viewpoint settings. Any
        // other key replaces the row's value whole, without merging nested objects.
        if (key != "point_de_vue" && key != "taille") vp[key] = value;
    }
    return vp;
}

engine::io::Image AfficheRendu::scaled(const engine::io::Image& image, int width, int height) {
    engine::io::Image out{width, height, image.channels, {}};
    out.bytes.resize(static_cast<size_t>(width) * height * image.channels);
    const double sx = static_cast<double>(image.width) / width;
    const double sy = static_cast<double>(image.height) / height;
    for (int y = 0; y < height; ++y) {
        // Each output pixel averages a block of source pixels with whole-number edges. Going from
        // 5 columns to 2, the step is 2.5 and the blocks are columns 0 to 1 and 2 to 4. When
        // shrinking, a block ends where the next begins, so no pixel is lost or counted twice. The
        // block holds at least one row, which keeps the divisor above zero.
        const int y0 = static_cast<int>(y * sy);
        const int y1 = std::max(y0 + 1, std::min(image.height, static_cast<int>((y + 1) * sy)));
        for (int x = 0; x < width; ++x) {
            const int x0 = static_cast<int>(x * sx);
            const int x1 = std::max(x0 + 1, std::min(image.width, static_cast<int>((x + 1) * sx)));
            for (int c = 0; c < image.channels; ++c) {
                unsigned sum = 0;
                for (int v = y0; v < y1; ++v) {
                    for (int u = x0; u < x1; ++u) sum += image.bytes[(static_cast<size_t>(v) * image.width + u) * image.channels + c];
                }
                const unsigned n = static_cast<unsigned>((y1 - y0) * (x1 - x0));
                // Adding half the count rounds to nearest: a sum of 7 over 2 pixels gives (7 + 1)
                // / 2 = 4, where plain division would give 3.
                out.bytes[(static_cast<size_t>(y) * width + x) * image.channels + c] = static_cast<uint8_t>((sum + n / 2) / n);
            }
        }
    }
    return out;
}

engine::Task<void> AfficheRendu::run(std::vector<std::string> ids) {
    std::vector<Json> entries;
    for (Json& e : Affiches::plans()) {
        const std::string id = text_of(e, "id");
        if (ids.empty() || std::find(ids.begin(), ids.end(), id) != ids.end()) entries.push_back(std::move(e));
    }
    if (entries.empty()) engine::log::warning("AfficheRendu", "aucune affiche à rendre");
    int failed = 0;
    for (Json& e : entries) {
        if (!(co_await render(std::move(e)))) ++failed;
    }
    // Having nothing to render also counts as a failure.
    tree()->quit(failed > 0 || entries.empty() ? EXIT_FAILED : 0);
}

engine::Task<bool> AfficheRendu::render(Json entry) {
    const std::string id = text_of(entry, "id");
    const std::optional<Json> vp = viewpoint_of(entry);
    // The output is named after the entry's image file: a plain name, never a path.
    const std::string file = std::filesystem::path(text_of(entry, "image")).filename().string();
    if (!vp || !CaptureDirector::is_safe_shot_name(id) || !Affiches::is_plain_name(file)) {
        engine::log::warning("AfficheRendu", "affiche sans rendu utilisable : " + id);
        co_return false;
    }
    CaptureDirector* d = director.get();
    if (!d) co_return false;
    const std::string shot = "affiche_" + id;
    // The counter is compared before and after the shot, so a file left by an earlier run can't
    // pass for a new one.
    const int before = d->shots_written();
    co_await d->_capture_viewpoint(*vp, shot);
    // The director may have been freed while the capture was awaited, so the reference is read
    // again.
    d = director.get();
    if (!d || d->shots_written() == before) co_return false;
    const std::filesystem::path raw = CapturesFolder::path() / (shot + ".png");
    std::optional<engine::io::Image> image = engine::io::read_png(raw, "AfficheRendu", 3);
    if (!image) co_return false;
    // The viewpoint was found, so this key is known to exist and to hold an object.
    const Json& rendu = entry["rendu"];
    int w = image->width;
    int h = image->height;
    if (const auto t = rendu.find("taille"); t != rendu.end() && t->is_array() && t->size() == 2 &&
                                              (*t)[0].is_number_integer() && (*t)[1].is_number_integer()) {
        // Each side is limited on its own between 16 px and the shot's size, so the image is never
        // enlarged and its proportions may change: [4000, 500] on a 1920 × 1080 shot gives 1920 ×
        // 500.
        w = std::clamp((*t)[0].get<int>(), 16, image->width);
        h = std::clamp((*t)[1].get<int>(), 16, image->height);
    }
    const std::filesystem::path out = CapturesFolder::path() / OUTPUT_FOLDER / file;
    if (!engine::io::write_png(out, scaled(*image, w, h), "AfficheRendu")) co_return false;
    engine::log::report("AfficheRendu: " + id + " -> " + out.string());
    ++written_;
    co_return true;
}

}  // namespace game
