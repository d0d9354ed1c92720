// The capture director's class-level operations: its command line, the choice of viewpoints,
// the photo indexes, and the names and folder of its shots.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include "engine/core/log.h"
#include "engine/io/file_system.h"
#include "src/essais/capture_director.h"
#include "src/socle/captures_folder.h"
#include "src/world/viewpoints_data.h"

using engine::io::Json;

namespace game {

namespace {

// The items of a comma-separated list, empty ones dropped, none trimmed.
std::vector<std::string> split_list(std::string_view text) {
    std::vector<std::string> items;
    size_t start = 0;
    // The test is <= so that a trailing comma leads to one last, empty piece: "a,,b," gives a and
    // b, with the middle and the final piece dropped.
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const size_t end = comma == std::string_view::npos ? text.size() : comma;
        if (end > start) items.emplace_back(text.substr(start, end - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return items;
}

// The number that begins the text, 0 when it does not begin with one.
double leading_number(std::string_view text) {
    double v = 0.0;
    const char* first = text.data();
    // from_chars takes a minus sign but no plus, so a leading plus is stepped over.
    if (!text.empty() && text.front() == '+') ++first;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), v);
    (void)end;
    // "12abc" gives 12, as text after the number is ignored. Text such as "inf" or "nan" parses
    // without error, so the finite test turns it into 0.
    return error == std::errc() && std::isfinite(v) ? v : 0.0;
}

std::optional<std::string> first_value(const engine::os::UserArgs& args, std::string_view prefix) {
    return args.value_of(prefix);
}

}  // namespace

std::optional<std::vector<std::string>> CaptureDirector::parse_capture_args(const engine::os::UserArgs& args) {
    for (const std::string& a : args.all()) {
        // Options such as --capture-times= match neither form and do not ask for captures by
        // themselves. The 10 is the length of "--capture=", and a value with no items gives the
        // empty list, the same request as a bare --capture.
        if (a == "--capture") return std::vector<std::string>{};
        if (a.rfind("--capture=", 0) == 0) return split_list(std::string_view(a).substr(10));
    }
    return std::nullopt;
}

std::vector<std::string> CaptureDirector::parse_capture_times(const engine::os::UserArgs& args) {
    const auto v = first_value(args, "--capture-times=");
    return v ? split_list(*v) : std::vector<std::string>{};
}

std::string CaptureDirector::parse_capture_menu(const engine::os::UserArgs& args) {
    return first_value(args, "--capture-menu=").value_or("");
}

std::vector<double> CaptureDirector::parse_capture_averse(const engine::os::UserArgs& args) {
    std::vector<double> minutes;
    const auto v = first_value(args, "--capture-averse=");
    if (!v) return minutes;
    // An item that does not begin with a number is kept as 0 and so asks for a shot at the moment
    // the clearing starts.
    for (const std::string& item : split_list(*v)) minutes.push_back(leading_number(item));
    return minutes;
}

double CaptureDirector::live_seconds(const engine::os::UserArgs& args) {
    const auto v = first_value(args, "--pnj-jeu=");
    return v ? std::max(0.0, leading_number(*v)) : 0.0;
}

std::vector<Json> CaptureDirector::photo_viewpoints(const std::filesystem::path& dir) {
    std::vector<Json> out;
    // A missing folder holds no photos; list_dir gives the names in order.
    const auto entries = engine::io::list_dir(dir);
    if (!entries) return out;
    std::vector<std::filesystem::path> files;
    for (const engine::io::DirEntry& e : *entries) {
        if (!e.is_dir && e.name.ends_with(".json")) files.push_back(dir / e.name);
    }
    for (const auto& file : files) {
        const auto text = engine::io::read_file(file, "CaptureDirector");
        // A file that cannot be read gets an empty parse result, so it meets the same warning as
        // broken JSON, and the remaining files are still read.
        engine::io::JsonParse parsed = text ? engine::io::try_parse_json(*text) : engine::io::JsonParse{};
        const Json doc = parsed.value ? std::move(*parsed.value) : Json();
        if (!doc.is_object()) {
            engine::log::warning_line("CaptureDirector: index de photos illisible : " + file.filename().string());
            continue;
        }
        const auto photos = doc.find("photos");
        // An index without a "photos" array is passed over without a warning, as are entries
        // without a "point_de_vue" object.
        if (photos == doc.end() || !photos->is_array()) continue;
        for (const Json& entry : *photos) {
            if (!entry.is_object()) continue;
            const auto vp = entry.find("point_de_vue");
            if (vp == entry.end() || !vp->is_object()) continue;
            // A record the camera cannot be placed from is left out, not shot from nowhere.
            bool complete = vp->contains("id") && (*vp)["id"].is_string();
            // Once false, complete stays false, and the short-circuit keeps get from running on a
            // field that is missing or not a number; the range tests after the loop rely on that
            // too.
            for (const char* key : {"lon", "lat", "alt", "yaw", "pitch"}) {
                complete = complete && vp->contains(key) && (*vp)[key].is_number() && std::isfinite((*vp)[key].get<double>());
            }
            // A place on the map, and a camera height and angles a shot can take.
            complete = complete && std::abs((*vp)["lon"].get<double>()) <= 180.0 && std::abs((*vp)["lat"].get<double>()) <= 85.0 &&
                       std::abs((*vp)["alt"].get<double>()) <= 100000.0 && std::abs((*vp)["yaw"].get<double>()) <= 3600.0 &&
                       std::abs((*vp)["pitch"].get<double>()) <= 90.0;
            // Only this record is dropped, not its whole index: a pitch of 95 or a latitude of 86
            // ends here, while a yaw of 720 passes.
            if (!complete) {
                engine::log::warning("CaptureDirector", "point de vue incomplet ignoré dans " + file.filename().string());
                continue;
            }
            out.push_back(*vp);
        }
    }
    return out;
}

std::vector<Json> CaptureDirector::select_viewpoints(const std::vector<std::string>& ids, const std::filesystem::path& photos_dir) {
    // No ids means the table alone: the photo folder is not read, so its viewpoints are shot only
    // when asked for by id.
    if (ids.empty()) return ViewpointsData::VIEWPOINTS;
    const auto asked = [&ids](const Json& vp) {
        const auto id = vp.find("id");
        return id != vp.end() && id->is_string() && std::find(ids.begin(), ids.end(), id->get_ref<const std::string&>()) != ids.end();
    };
    std::vector<Json> out;
    for (const Json& vp : ViewpointsData::VIEWPOINTS) {
        if (asked(vp)) out.push_back(vp);
    }
    for (Json& vp : photo_viewpoints(photos_dir)) {
        if (asked(vp)) out.push_back(std::move(vp));
    }
    return out;
}

std::vector<std::string> CaptureDirector::unknown_ids(const std::vector<std::string>& ids, const std::vector<Json>& selected) {
    std::vector<std::string> unknown;
    for (const std::string& id : ids) {
        const bool found = std::any_of(selected.begin(), selected.end(), [&id](const Json& vp) { return vp.value("id", "") == id; });
        if (!found && std::find(unknown.begin(), unknown.end(), id) == unknown.end()) unknown.push_back(id);
    }
    return unknown;
}

std::string CaptureDirector::viewpoint_weather(const Json& vp, std::string_view launch_weather) {
    const auto w = vp.find("weather");
    return w != vp.end() && w->is_string() ? w->get<std::string>() : std::string(launch_weather);
}

bool CaptureDirector::wet_view(const Json& vp) {
    // Takes a boolean or a number: true and 1 are wet; false, 0, a string or a missing field are
    // dry.
    const auto m = vp.find("mouille");
    if (m == vp.end()) return false;
    if (m->is_boolean()) return m->get<bool>();
    return m->is_number() && m->get<double>() != 0.0;
}

double CaptureDirector::standing_height(double terrain, const Json& vp) {
    const auto sol = vp.find("sol");
    if (sol == vp.end() || !sol->is_number()) return terrain;
    // A "sol" below the terrain has no effect: terrain 50 with sol 58 gives 58, with sol 40 it
    // gives 50.
    return std::max(terrain, sol->get<double>());
}

glm::vec3 CaptureDirector::camera_rotation(double yaw_deg, double pitch_deg) {
    constexpr double RAD = std::numbers::pi / 180.0;
    // Yaw is negated because a positive turn about the y axis goes counter-clockwise seen from
    // above, while the record's yaw grows clockwise from north to east: 90 becomes about -1.571.
    return {static_cast<float>(pitch_deg * RAD), static_cast<float>(-yaw_deg * RAD), 0.0f};
}

std::string CaptureDirector::shot_name(std::string_view id, std::string_view time, std::string_view menu) {
    std::string name(id);
    // Colons are dropped, as Windows does not accept them in file names: id "pont", time "21:30"
    // and menu "carte" give "pont_2130_menu_carte".
    if (!time.empty()) {
        name += '_';
        for (const char c : time) {
            if (c != ':') name += c;
        }
    }
    if (!menu.empty()) name.append("_menu_").append(menu);
    return name;
}

// _capture_viewpoint asks this before it joins the name to the captures folder, so a refused name
// is not turned into a path.
bool CaptureDirector::is_safe_shot_name(std::string_view name) { return CapturesFolder::is_safe_name(name); }

}  // namespace game
