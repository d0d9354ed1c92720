/*
 * Writes a save to disk and reads it back, refusing one that could not be restored. write() puts
 * fresh header fields on a copy of the caller's data, checks the player's position and replaces
 * the file atomically, keeping a backup. read() tries the main file, then its companions; what
 * parses goes through validate(), which checks format and version, migrates, and only then checks
 * positions. A refused save comes out of reading as an empty object, so callers test for
 * emptiness. summary() just builds a menu line and validates nothing.
 */
#include "src/profiles/save_game.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/atomic_file.h"
#include "engine/io/file_system.h"
#include "engine/os/folders.h"
#include "src/profiles/json_fields.h"
#include "src/profiles/store_files.h"
#include "src/world/lieu.h"

namespace fs = std::filesystem;
using engine::io::Json;

namespace game {
namespace {

constexpr std::string_view LOG_CLASS = "SaveGame";
constexpr std::string_view PERF_FAMILY = "--perf";

void warn(std::string_view message) { engine::log::warning(LOG_CLASS, message); }

// "--perf" alone or as the head of its own options ("--perf=", "--perf-vues=", "--perf_ab"),
// but not a longer word such as the player's "--performance".
bool is_perf_option(std::string_view arg) {
    if (!arg.starts_with(PERF_FAMILY)) return false;
    if (arg.size() == PERF_FAMILY.size()) return true;
    // The argument is longer than the family here, so the index is in range. "--performance" has
    // an 'o' at this place and is not taken for an option of the family.
    const char next = arg[PERF_FAMILY.size()];
    return next == '=' || next == '-' || next == '_';
}

bool is_automation_arg(std::string_view arg) {
    for (const std::string_view prefix : SaveGame::AUTOMATION_ARGS) {
        // The other prefixes match any argument that begins with them, so "--capture=x" counts as
        // well.
        if (prefix == PERF_FAMILY ? is_perf_option(arg) : arg.starts_with(prefix)) return true;
    }
    return false;
}

bool valid_position(const Json& entry) {
    const std::optional<double> lon = json_fields::number(entry, "lon");
    const std::optional<double> lat = json_fields::number(entry, "lat");
    if (!lon || !lat || !std::isfinite(*lon) || !std::isfinite(*lat)) return false;
    const glm::dvec2 start = Lieu::depart_gps();
    // The bound is strict and taken on each axis apart, which makes a square in degrees: with a
    // start at longitude 10, 10.49 passes and 10.5 does not.
    return std::abs(*lon - start.x) < SaveGame::MAX_DEGREES_FROM_START &&
           std::abs(*lat - start.y) < SaveGame::MAX_DEGREES_FROM_START;
}

// The version's whole part, or nullopt when refused (with its warning).
std::optional<int> usable_version(const Json& data) {
    const std::optional<double> version = json_fields::number(data, "version");
    if (!version) {
        warn("version absente, sauvegarde ignorée");
        return std::nullopt;
    }
    // The fraction is dropped before the comparisons: 3.9 counts as 3 and is accepted, 0.5 counts
    // as 0 and is too old.
    const double whole = std::trunc(*version);
    if (whole > SaveGame::VERSION) {
        // Limited before the cast, because converting a double outside the range of int is
        // undefined; a version of 1e12 is shown as INT_MAX.
        const int shown = whole < INT_MAX ? static_cast<int>(whole) : INT_MAX;
        warn(engine::format("sauvegarde d'une version plus récente du jeu (%d), ignorée", shown));
        return std::nullopt;
    }
    if (whole < SaveGame::MIN_VERSION) {
        const int shown = whole > INT_MIN ? static_cast<int>(whole) : INT_MIN;
        warn(engine::format("sauvegarde trop ancienne (%d), ignorée", shown));
        return std::nullopt;
    }
    return static_cast<int>(whole);
}

// Leading whole number of a text ("06" gives 6), 0 when it has none.
int leading_int(std::string_view text) {
    int value = 0;
    const char* begin = text.data();
    // from_chars takes a minus sign but no plus sign, so a leading "+" is stepped over by hand.
    if (!text.empty() && text.front() == '+') ++begin;
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    (void)end;
    // Parsing stops at the first character that is not a digit, so "12x" gives 12. A number too
    // large for an int gives 0, like a text without one.
    return error == std::errc() ? value : 0;
}

// Day, month and year of a saved "year-month-day"; the clock's default date when the text
// has not three parts.
GameDate summary_date(std::string_view text) {
    const size_t first = text.find('-');
    // Without a first dash the second is npos too, so one test below covers both no dash and a
    // single dash; the other find() refuses a third.
    const size_t second = first == std::string_view::npos ? first : text.find('-', first + 1);
    if (second == std::string_view::npos || text.find('-', second + 1) != std::string_view::npos)
        return GameDate{};
    return GameDate{leading_int(text.substr(0, first)),
                    leading_int(text.substr(first + 1, second - first - 1)),
                    leading_int(text.substr(second + 1))};
}

std::string date_line(const Json& world) {
    const std::string* date = json_fields::text(world, "date");
    if (!date) return {};
    const GameDate d = summary_date(*date);
    // An unreadable month arrives as 0 and a damaged one may be 13; the clamp keeps the index into
    // MONTHS between 0 and 11. Day and year are shown as they were read.
    const int month = std::clamp(d.month, 1, 12);
    std::string line = engine::format("%d %s %d", d.day, SaveGame::MONTHS[month - 1].data(), d.year);
    if (const std::optional<double> time = json_fields::number(world, "time")) {
        const double hours = std::trunc(*time);
        // The time is in hours with a fraction: 14.5 gives 14 and 0.5 * 60 = 30, shown as "14 h
        // 30".
        const double minutes = std::trunc((*time - hours) * 60.0);
        // Keeps the casts within the range of int. An infinite time fails the test too, and the
        // line then holds the date alone.
        if (std::abs(hours) < 1e6)
            line += engine::format(", %d h %02d", static_cast<int>(hours), static_cast<int>(minutes));
    }
    return line;
}

// One candidate of read(): the validated save, or nothing (with the warnings).
enum class Candidate { unreadable, refused, accepted };

// `out` is written only on acceptance, so after either failure the caller still has the empty
// object it started with. The two failures are told apart because read() treats them differently
// for the main file.
Candidate try_candidate(const fs::path& file, bool is_main, Json& out) {
    const store_files::ReadResult read = store_files::read_object(file);
    if (read.state != store_files::ReadState::object) {
        warn("sauvegarde illisible, ignorée (" + file.string() + ")");
        return Candidate::unreadable;
    }
    Json valid = SaveGame::validate(read.value);
    if (valid.empty()) return Candidate::refused;
    if (!is_main) warn("sauvegarde reprise de " + file.filename().string());
    out = std::move(valid);
    return Candidate::accepted;
}

}  // namespace

fs::path SaveGame::default_path() { return engine::os::Folders::user_dir() / PATH; }

bool SaveGame::enabled(const engine::os::UserArgs& args) {
    for (const std::string& arg : args.all()) {
        if (is_automation_arg(arg)) return false;
    }
    return true;
}

// The companions count because read() can recover a save from them. True does not mean that the
// save is usable.
bool SaveGame::exists(const fs::path& path) {
    return engine::io::file_exists(path) || engine::io::file_exists(engine::io::tmp_path_of(path)) ||
           engine::io::file_exists(engine::io::bak_path_of(path));
}

bool SaveGame::write(const Json& data, const fs::path& path) {
    if (path.empty() || !path.has_filename()) {
        warn("écriture impossible (chemin vide)");
        return false;
    }
    Json copy{{"format", FORMAT}, {"version", VERSION}, {"saved_at", store_files::local_timestamp()}};
    // Anything but an object adds nothing, which leaves the copy without a player and has it
    // refused below.
    if (data.is_object()) {
        for (const auto& [key, value] : data.items()) {
            // A loaded save handed back in still carries its old header; skipping these keys keeps
            // the fresh values set above.
            if (key != "format" && key != "version" && key != "saved_at") copy[key] = value;
        }
    }
    // A save that would be refused when read back must not push the good one out of ".bak".
    if (!valid_position(json_fields::object_or_empty(copy, "player"))) {
        warn("sauvegarde sans position valable du joueur, non écrite");
        return false;
    }
    // After a crash between the two renames the newest save is only its ".tmp": make it the
    // save again before the write reuses that name.
    const fs::path tmp = engine::io::tmp_path_of(path);
    if (!engine::io::file_exists(path) && engine::io::file_exists(tmp)) {
        (void)engine::io::move_file(tmp, path, LOG_CLASS);
    }
    std::string text = engine::io::dump_json(copy);
    text.push_back('\n');
    return engine::io::write_file_atomic(path, text, LOG_CLASS, {.keep_backup = true, .make_parent = true});
}

Json SaveGame::read(const fs::path& path) {
    if (path.empty()) return Json::object();
    Json save = Json::object();
    if (engine::io::file_exists(path)) {
        const Candidate main = try_candidate(path, true, save);
        // A readable save that is refused is never replaced by one of its companions.
        if (main != Candidate::unreadable) return save;
    }
    // ".tmp" goes before ".bak" because it can hold the newest save, left there when the final
    // rename did not happen. Here a refusal moves on to the next companion, unlike for the main
    // file.
    for (const fs::path& companion : {engine::io::tmp_path_of(path), engine::io::bak_path_of(path)}) {
        if (!engine::io::file_exists(companion)) continue;
        if (try_candidate(companion, false, save) == Candidate::accepted) return save;
    }
    return Json::object();
}

Json SaveGame::validate(const Json& data) {
    const std::string* format = json_fields::text(data, "format");
    if (!format || *format != FORMAT) {
        warn("fichier d'un autre format, ignoré");
        return Json::object();
    }
    const std::optional<int> version = usable_version(data);
    if (!version) return Json::object();
    // migrate() never refuses anything, so format and version have to be checked before it. It
    // works on its own copy, and the position is checked on that copy since it is what the caller
    // receives.
    Json save = migrate(data, *version);
    if (!valid_position(json_fields::object_or_empty(save, "player"))) {
        warn("position du joueur absente ou hors de la carte, sauvegarde ignorée");
        return Json::object();
    }
    const Json* vehicle = json_fields::find(save, "vehicle");
    // A missing or null vehicle stays as it is. One without a valid position is dropped without
    // refusing the save, and the player is then restored on foot.
    if (vehicle && !vehicle->is_null() && !(vehicle->is_object() && valid_position(*vehicle)))
        save.erase("vehicle");
    return save;
}

std::string SaveGame::summary(const Json& data) {
    std::string line;
    if (const std::string* place = json_fields::text(data, "place"); place && !place->empty())
        line = *place;
    const std::string when = date_line(json_fields::object_or_empty(data, "world"));
    // The separator appears only between two parts, so a save with just a place or just a date has
    // none.
    if (!when.empty()) line += (line.empty() ? "" : " · ") + when;
    return line;
}

}  // namespace game
