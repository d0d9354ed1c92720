/*
 * Stores computed values per map tile on disk, so that a later run with the same inputs can read
 * them back instead of computing them again. The inputs (code, data, terrain, the tile's own file
 * and its eight neighbours) are hashed and memoised in one shared `State`, then joined into a text
 * key. The key's digest names the file and its full text goes into the header, which `fetch`
 * compares before it accepts a value. Lookups go through writes still held in memory, then the
 * user folder, then the packed folder; writes go to the user folder alone and prune the tile's
 * older entries. The memos last until `clear`, so a source file changed during the run is not
 * noticed before that.
 */
#include "src/systems/tile_cache.h"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <unordered_map>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/atomic_file.h"
#include "engine/io/file_system.h"
#include "engine/io/hashing.h"
#include "engine/map/cache_entry.h"
#include "engine/map/map_coords.h"
#include "engine/map/packed_values.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "src/socle/startup_profile.h"
#include "src/systems/furniture_quality.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/tile_cache_writes.h"
#include "src/systems/tile_chunks.h"
#include "src/systems/underpasses.h"

namespace game {

// Written at build time from the game's sources and generator (see src/systems/CMakeLists.txt):
// a rebuild with changed code changes them, an unchanged rebuild keeps them. Empty when the
// sources were not there to hash.
extern const char* const BUILD_CODE_FINGERPRINT;
// Memoised and versioned apart from the code fingerprint; it takes no part in `results_key`, so a
// change to it alone leaves those keys as they are.
extern const char* const BUILD_CIRCULATION_FINGERPRINT;

namespace {

namespace fs = std::filesystem;

// Skipped only directly under the data folder: a deeper folder with one of these names is still
// hashed. A change inside the skipped ones leaves the data hash alone; the terrain hash and the
// tile digests read the files they need from there themselves.
constexpr std::string_view DATA_SKIP_DIRS[] = {"tiles3d", "osm", "terrain", "photos", "lieux"};
// Like the folders, left out only at the top level.
constexpr std::string_view DATA_SKIP_FILE = "titre.json";

// An empty string means "not computed yet", as does an empty `off`. The two counters are atomic
// and are updated without the lock. The mutex is not recursive, so code holding it must not call
// `disabled()` or one of the hash methods, which take it again.
struct State {
    std::mutex lock;  // the memos, the digest table and the print flag
    std::optional<bool> off;
    std::string terrain, code, data, circulation;
    std::unordered_map<std::string, std::string> tile_digests;
    bool key_printed = false;
    std::atomic<int64_t> hits{0};
    std::atomic<int64_t> misses{0};
};

// A function-local static is built on first use, even when several threads arrive together.
State& state() {
    static State s;
    return s;
}

// A missing or unreadable file gives "-" rather than an error, so a key can still be formed, and
// it changes once the file appears.
std::string md5_or_dash(const fs::path& path) {
    if (path.empty()) return "-";
    return engine::io::md5_file_hex(path).value_or("-");
}

// Layers are the game's own names; one that could step out of its folder is refused.
bool safe_layer(std::string_view layer) {
    // Any ".." is refused, even inside a name such as "a..b", and so is an empty layer, which
    // would put the entries straight in the cache folder.
    if (layer.empty() || layer.find('/') != std::string_view::npos || layer.find('\\') != std::string_view::npos ||
        layer.find("..") != std::string_view::npos) {
        engine::log::warning("TileCache", "couche refusée : " + std::string(layer));
        return false;
    }
    return true;
}

// An empty build fingerprint is the sign that no sources were hashed; `compute_data_hash` then
// accepts the packed version file instead of walking the data.
bool exported_build() { return std::string_view(BUILD_CODE_FINGERPRINT).empty(); }

// The user folder's file wins over the packed one. The first file that can be read ends the
// search, even a blank one, which gives an empty string and not nullopt.
std::optional<std::string> version_text(const char* file) {
    for (const fs::path& folder : {TileCache::user_folder(), TileCache::packed_folder()}) {
        if (std::optional<std::string> text = engine::io::read_file(folder / file)) {
            const auto first = text->find_first_not_of(" \t\r\n");
            if (first == std::string::npos) return std::string();
            const auto last = text->find_last_not_of(" \t\r\n");
            return text->substr(first, last - first + 1);
        }
    }
    return std::nullopt;
}

// `off`: the cache switch, read by the caller (which holds the state's lock).
void write_version(const char* file, std::string_view text, bool off) {
    // The switch comes in as a parameter because the caller already holds the lock that
    // `disabled()` would take, and asking again here would deadlock.
    if (off) return;
    const fs::path path = TileCache::user_folder() / file;
    // An unchanged text is not written again, so the file is left untouched from one run to the
    // next.
    if (engine::io::read_file(path) == std::string(text)) return;
    (void)engine::io::write_file_atomic(path, text, "TileCache");
}

// The fingerprint fixed at build time, else (sources absent when it was built) the version file.
std::string build_fingerprint(const char* built, const char* version_file, const char* profile_label, bool off) {
    const int64_t t0 = StartupProfile::begin();
    std::string out;
    if (!std::string_view(built).empty()) {
        // The fingerprint is also written to the version file, where a build without one can find
        // it through `version_text`.
        out = built;
        write_version(version_file, out, off);
    } else {
        // Without a fingerprint or a version file, the fixed word stands in, so all such builds
        // share the same code part in their keys.
        out = version_text(version_file).value_or("inconnu");
    }
    StartupProfile::end(profile_label, t0);
    return out;
}

// Adds one "shown path=md5" part per matching file, such as "data/a/b.json=<md5>". `shown` is a
// path relative to the data folder, so the digest does not depend on where the game is installed.
// A folder's files come before those of its subfolders, and the order counts because the parts are
// joined and hashed. Unreadable files and folders add nothing.
void walk_data(const fs::path& dir, const std::string& shown, std::string_view suffix, bool top,
               std::vector<std::string>& parts) {
    const auto listing = engine::io::list_dir(dir);
    if (!listing) return;
    for (const engine::io::DirEntry& e : *listing) {
        if (e.is_dir || !e.name.ends_with(suffix)) continue;
        if (top && e.name == DATA_SKIP_FILE) continue;
        if (std::optional<std::string> md5 = engine::io::md5_file_hex(dir / e.name)) {
            parts.push_back(engine::format("%s/%s=%s", shown.c_str(), e.name.c_str(), md5->c_str()));
        }
    }
    for (const engine::io::DirEntry& e : *listing) {
        // Folders starting with a dot are skipped at every depth. The recursion passes `top` as
        // false, which limits the skip lists to the root.
        if (!e.is_dir || e.name.starts_with(".")) continue;
        if (top && std::find(std::begin(DATA_SKIP_DIRS), std::end(DATA_SKIP_DIRS), e.name) != std::end(DATA_SKIP_DIRS)) continue;
        walk_data(dir / e.name, shown + "/" + e.name, suffix, false, parts);
    }
}

std::string compute_data_hash(bool off) {
    const int64_t t0 = StartupProfile::begin();
    std::string out;
    if (exported_build()) {
        if (std::optional<std::string> text = engine::io::read_file(TileCache::packed_folder() / TileCache::DATA_VERSION_FILE)) {
            out = *text;
            // On a blank text the first erase removes everything; the second then gets npos + 1,
            // which wraps to 0, and erases nothing more from the empty string. `out` stays empty
            // and the walk below takes over.
            out.erase(0, out.find_first_not_of(" \t\r\n"));
            out.erase(out.find_last_not_of(" \t\r\n") + 1);
        }
    }
    if (out.empty()) {
        std::vector<std::string> parts;
        const fs::path root = engine::os::Folders::data_dir();
        // The two passes do not overlap: "x.json.gz" does not end in ".json". Swapping them would
        // change the digest, and with it each key built from it.
        walk_data(root, "data", ".json", true, parts);
        walk_data(root, "data", ".json.gz", true, parts);
        out = engine::io::md5_hex(engine::join(parts, "|"));
        write_version(TileCache::DATA_VERSION_FILE, out, off);
    }
    StartupProfile::end("cache des tuiles (empreinte des données du jeu)", t0);
    return out;
}

std::string reference_text() {
    const glm::dvec2 r = TerrainManager::reference_position();
    return engine::format("%.9f,%.9f", r.x, r.y);
}

// The result is "<x>,<y>|<md5>". The position stands in clear at the front so that `terrain_hash`
// can tell from the memo alone whether it still applies.
std::string compute_terrain_hash(const std::string& ref) {
    const int64_t t0 = StartupProfile::begin();
    const fs::path data = engine::os::Folders::data_dir();
    std::vector<fs::path> files = {data / "hydro/water.json", data / "hydro/bridges.json", data / "roads/underpasses.json",
                                   data / "terrain/fine_ground_tiles.json", TerrainManager::heightmap_path()};
    if (const auto listing = engine::io::list_dir(data / "landmarks")) {
        for (const engine::io::DirEntry& e : *listing) {
            if (!e.is_dir && e.name.ends_with(".json")) files.push_back(data / "landmarks" / e.name);
        }
    }
    std::vector<std::string> parts{ref};
    // Only the file name goes in, not the folder, so moving the installation keeps the hash. An
    // absent file counts as "-".
    for (const fs::path& f : files) parts.push_back(f.filename().string() + "=" + md5_or_dash(f));
    std::string out = ref + "|" + engine::io::md5_hex(engine::join(parts, "|"));
    StartupProfile::end("cache des tuiles (empreinte des données)", t0);
    return out;
}

// The MD5 of a prepared tile file, by its path inside "tiles3d", once per run.
std::string tile_digest(const std::string& relative) {
    State& s = state();
    {
        const std::lock_guard hold(s.lock);
        if (auto it = s.tile_digests.find(relative); it != s.tile_digests.end()) return it->second;
    }
    // The file is hashed without the lock, so that other threads are not held up. Two threads may
    // hash the same file at once; `emplace` below keeps the first result and both return it.
    std::string digest = "-";
    // A copy in the user folder takes precedence over the one shipped with the data. When neither
    // can be read, "-" is remembered too, so a tile that arrives later is not seen until `clear`.
    for (const fs::path& base : {engine::os::Folders::user_dir() / "tiles3d", engine::os::Folders::data_dir() / "tiles3d"}) {
        if (std::optional<std::string> md5 = engine::io::md5_file_hex(base / relative)) {
            digest = *md5;
            break;
        }
    }
    const std::lock_guard hold(s.lock);
    return s.tile_digests.emplace(relative, digest).first->second;
}

// Logs the first key built, one field per line, when the argument asks for it. The flag is set
// under the lock and the logging is done after it is released. The terrain hash contains a bar of
// its own, so it takes two lines.
void print_key_once(int x, int y, const std::string& twm_md5, const fs::path& twm_path, const std::string& key) {
    if (!engine::os::UserArgs::current().has_flag(TileCache::ARG_PRINT_KEY)) return;
    {
        State& s = state();
        const std::lock_guard hold(s.lock);
        if (s.key_printed) return;
        s.key_printed = true;
    }
    engine::log::report(engine::format("CACHE_CLE tuile %d,%d twm=%s (%s)", x, y, twm_md5.c_str(), twm_path.string().c_str()));
    size_t start = 0;
    // With "a|b", the first turn prints "a" and moves `start` to 2; the second finds no bar,
    // prints "b" and stops. The `<=` lets a key ending in a bar print its empty last field.
    while (start <= key.size()) {
        const size_t bar = key.find('|', start);
        const size_t end = bar == std::string::npos ? key.size() : bar;
        engine::log::report("CACHE_CLE " + key.substr(start, end - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
}

// "tile_<x>_<y>_<8 hex>.bin" -> the cell; nullopt for any other name.
std::optional<glm::ivec2> cell_of_name(std::string_view name) {
    // For example "tile_-3_12_0a1b2c3d.bin" loses its suffix, splits into four parts and gives
    // (-3, 12). "tile_3_12.bin" has three parts and is refused. The digest part itself is not
    // checked.
    if (!name.ends_with(".bin")) return std::nullopt;
    name.remove_suffix(4);
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t bar = name.find('_', start);
        parts.push_back(name.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    if (parts.size() != 4 || parts[0] != "tile") return std::nullopt;
    glm::ivec2 cell;
    for (int i = 0; i < 2; ++i) {
        const std::string_view p = parts[static_cast<size_t>(i) + 1];
        const auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), cell[i]);
        // The number must fill the whole part: "12a" parses as 12 but stops before the end, so it
        // is refused.
        if (ec != std::errc() || end != p.data() + p.size()) return std::nullopt;
    }
    return cell;
}

// Deletes the tile's oldest entries in `dir` until, with the one about to be written, at most
// KEEP remain; the older name without digest goes too.
void prune(const fs::path& dir, int x, int y, const std::string& keep_name) {
    (void)engine::io::remove_file(dir / engine::format("tile_%d_%d.bin", x, y));
    // The closing underscore keeps tile 1,2 from matching the files of tile 1,23. The 12 added to
    // the length below is the 8 digits of the digest plus the 4 characters of ".bin".
    const std::string prefix = engine::format("tile_%d_%d_", x, y);
    const auto listing = engine::io::list_dir(dir);
    if (!listing) return;
    std::vector<const engine::io::DirEntry*> mine;
    for (const engine::io::DirEntry& e : *listing) {
        if (e.is_dir || e.name == keep_name || !e.name.starts_with(prefix) || e.name.size() != prefix.size() + 12) continue;
        mine.push_back(&e);
    }
    // Oldest first, with the name settling equal times so that the choice does not depend on the
    // listing's order.
    std::sort(mine.begin(), mine.end(), [](const engine::io::DirEntry* a, const engine::io::DirEntry* b) {
        return a->modified_ns != b->modified_ns ? a->modified_ns < b->modified_ns : a->name < b->name;
    });
    // One place is reserved for the entry about to be written. If KEEP were 3, two older files
    // could stay, and of four found the two oldest would go. Adding `allowed` to `i`, rather than
    // subtracting it from the size, avoids an unsigned wrap when there are fewer files than that.
    const size_t allowed = TileCache::KEEP - 1;
    for (size_t i = 0; i + allowed < mine.size(); ++i) (void)engine::io::remove_file(dir / mine[i]->name);
}

}  // namespace

// The argument is read once and remembered until `clear`. It takes the state's lock, so it must be
// called without it.
bool TileCache::disabled() {
    State& s = state();
    const std::lock_guard hold(s.lock);
    if (!s.off) s.off = engine::os::UserArgs::current().has_flag(ARG_OFF);
    return *s.off;
}

// Computes the memos ahead of their first use, so that the first `results_key` does not have to
// wait for the files to be hashed. The circulation fingerprint is left to `warm_code`.
void TileCache::warm_up() {
    (void)disabled();
    (void)terrain_hash();
    (void)code_hash();
    (void)data_hash();
    (void)Underpasses::all();
}

void TileCache::warm_code() {
    (void)disabled();
    (void)circulation_code_hash();
}

std::string TileCache::terrain_hash() {
    const std::string ref = reference_text();
    State& s = state();
    const std::lock_guard hold(s.lock);
    // The memo holds only for the reference position it was computed with; when the position
    // moves, the prefix no longer matches and the files are hashed again. The lock is kept
    // meanwhile, so other threads wait for the result instead of repeating the work.
    if (s.terrain.empty() || !s.terrain.starts_with(ref + "|")) s.terrain = compute_terrain_hash(ref);
    return s.terrain;
}

// `disabled()` must come first and outside the lock: it fills `s.off`, which is dereferenced
// below, and it takes the same mutex. The other two memoised hashes below follow the same order.
std::string TileCache::code_hash() {
    (void)disabled();
    State& s = state();
    const std::lock_guard hold(s.lock);
    if (s.code.empty()) s.code = build_fingerprint(BUILD_CODE_FINGERPRINT, CODE_VERSION_FILE, "cache des tuiles (empreinte du code)", *s.off);
    return s.code;
}

std::string TileCache::circulation_code_hash() {
    (void)disabled();
    State& s = state();
    const std::lock_guard hold(s.lock);
    if (s.circulation.empty()) {
        s.circulation = build_fingerprint(BUILD_CIRCULATION_FINGERPRINT, CIRCULATION_VERSION_FILE, "cache des tuiles (empreinte du code)", *s.off);
    }
    return s.circulation;
}

std::string TileCache::data_hash() {
    (void)disabled();
    State& s = state();
    const std::lock_guard hold(s.lock);
    if (s.data.empty()) s.data = compute_data_hash(*s.off);
    return s.data;
}

// The tile itself is skipped because its digest is already in the key as "twm=". The loops fix the
// order of the eight digests, which matters since they are concatenated before hashing. A
// neighbour without a file counts as "-", so its later presence gives another key.
std::string TileCache::neighbours_hash(int x, int y) {
    std::string digests;
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if (dx == 0 && dy == 0) continue;
            digests += tile_digest(engine::format("twm/tile_%d_%d_%d.twm", engine::map::ZOOM, x + dx, y + dy));
        }
    }
    return engine::io::md5_hex(digests);
}

std::string TileCache::results_key(int x, int y, const fs::path& twm_path) {
    const std::string twm = md5_or_dash(twm_path);
    const char* mobile = FurnitureQuality::preset() == "mobile" ? "true" : "false";
    const char* blocs = TileChunks::disabled() ? "false" : "true";
    // The map's collider builds every surface with the tile, never on demand.
    const char* surfaces = "false";
    // Whatever can change a tile's results has to appear here: a change in one field gives another
    // key, so older entries stop matching without being deleted. The hash methods each take the
    // state's lock in turn, so this must run without it.
    const std::string key =
        engine::format("tuile v%d|code=%s|data=%s|%s|twm=%s|voisines=%s|mobile=%s|blocs=%s|surfaces=%s", RESULTS_VERSION,
                       code_hash().c_str(), data_hash().c_str(), terrain_hash().c_str(), twm.c_str(),
                       neighbours_hash(x, y).c_str(), mobile, blocs, surfaces);
    print_key_once(x, y, twm, twm_path, key);
    return key;
}

fs::path TileCache::user_folder() { return engine::os::Folders::user_dir() / FOLDER; }
fs::path TileCache::packed_folder() { return engine::os::Folders::data_dir() / FOLDER; }

// The path is relative, so the same one serves the user and packed folders. Eight hex digits of
// the key's MD5 can collide, which is why readers also compare the full key in the header.
std::string TileCache::entry_path(std::string_view layer, int x, int y, std::string_view key) {
    return engine::format("%s/tile_%d_%d_%s.bin", std::string(layer).c_str(), x, y,
                          engine::io::md5_hex(key).substr(0, 8).c_str());
}

std::string TileCache::header_of(std::string_view key) {
    return engine::format("%s%d|", MAGIC, VERSION) + std::string(key);
}

// Compares headers only and does not decode the value, so true does not promise that `fetch`
// succeeds. The hit and miss counters are left alone.
bool TileCache::has_entry(std::string_view layer, int x, int y, std::string_view key) {
    if (disabled() || !safe_layer(layer)) return false;
    const std::string relative = entry_path(layer, x, y, key);
    const std::string header = header_of(key);
    if (TileCacheWrites::header_of(user_folder() / relative) == header) return true;
    for (const fs::path& folder : {user_folder(), packed_folder()}) {
        if (engine::map::read_cache_entry_header(folder / relative) == header) return true;
    }
    return false;
}

// A disabled cache returns before counting anything, while a refused layer counts as a miss.
std::optional<engine::io::Json> TileCache::fetch(std::string_view layer, int x, int y, std::string_view key) {
    if (disabled()) return std::nullopt;
    State& s = state();
    if (safe_layer(layer)) {
        const std::string relative = entry_path(layer, x, y, key);
        const std::string header = header_of(key);
        // Held writes are filed under their user-folder path, so they are asked for with that path
        // and come before the files on disk.
        if (auto held = TileCacheWrites::find(user_folder() / relative); held && held->first == header) {
            s.hits += 1;
            return std::move(held->second);
        }
        for (const fs::path& folder : {user_folder(), packed_folder()}) {
            const std::optional<engine::map::CacheEntry> entry = engine::map::read_cache_entry(folder / relative);
            // A wrong header, an undecodable body or a null value moves on to the next folder, so
            // a bad user entry does not hide a good packed one. A stored null therefore reads back
            // as a miss.
            if (!entry || entry->header != header) continue;
            std::optional<engine::io::Json> value = engine::map::decode_value(entry->body());
            if (!value || value->is_null()) continue;
            s.hits += 1;
            return value;
        }
    }
    s.misses += 1;
    return std::nullopt;
}

void TileCache::store(std::string_view layer, int x, int y, std::string_view key, engine::io::Json value) {
    if (disabled() || !safe_layer(layer)) return;
    const fs::path path = user_folder() / entry_path(layer, x, y, key);
    // When `keep` accepts the value, the work ends here and the file is written later through
    // `write_entry_file`; otherwise it is encoded and written at once on the calling thread.
    if (TileCacheWrites::keep(path, header_of(key), value)) return;
    write_entry(path, header_of(key), value);
}

void TileCache::write_entry(const fs::path& path, const std::string& header, const engine::io::Json& value) {
    write_entry_file(path, engine::map::cache_entry_file(header, engine::map::encode_value(value)));
}

// Also the function handed to `TileCacheWrites::release`, so it has only the path to go by and
// reads the cell back from the file name. A name not in the form made by `entry_path` is refused.
// Failures are logged and not reported to the caller.
void TileCache::write_entry_file(const fs::path& path, const std::string& file) {
    const fs::path dir = path.parent_path();
    const std::optional<glm::ivec2> cell = cell_of_name(path.filename().string());
    // `make_dirs` is tested last, so no folder is created for an entry that is refused.
    if (file.empty() || !cell || !engine::io::make_dirs(dir)) {
        engine::log::warning_line("TileCache: écriture impossible " + path.string());
        return;
    }
    prune(dir, cell->x, cell->y, path.filename().string());
    if (!engine::io::write_file_atomic(path, file, "TileCache")) {
        engine::log::warning_line("TileCache: écriture impossible " + path.string());
    }
}

void TileCache::hold_writes() {
    if (!disabled()) TileCacheWrites::hold();
}

void TileCache::write_held() { TileCacheWrites::release(&TileCache::write_entry_file); }

// Does what `write_held` does, then flushes; the release comes first so that the entries still
// held are included.
void TileCache::finish_writes() {
    TileCacheWrites::release(&TileCache::write_entry_file);
    TileCacheWrites::flush();
}

// Gives one path per cell, chosen by age alone: the key is not compared, so an entry may come from
// other code or data.
std::map<glm::ivec2, fs::path, CellLess> TileCache::newest_entries(std::string_view layer) {
    std::map<glm::ivec2, fs::path, CellLess> out;
    if (disabled() || !safe_layer(layer)) return out;
    std::map<glm::ivec2, int64_t, CellLess> best;
    for (const bool user : {false, true}) {
        const fs::path dir = (user ? user_folder() : packed_folder()) / std::string(layer);
        const auto listing = engine::io::list_dir(dir);
        if (!listing) continue;
        for (const engine::io::DirEntry& e : *listing) {
            if (e.is_dir) continue;
            const std::optional<glm::ivec2> cell = cell_of_name(e.name);
            if (!cell) continue;
            // Packed files all count as time 1 whatever their real date, so that a user file with
            // an ordinary modification time beats them.
            const int64_t time = user ? e.modified_ns : 1;
            auto [it, fresh] = best.try_emplace(*cell, 0);
            // If a cell has a packed file (1) and user files at 500 and then 300, the best goes 0,
            // 1, 500 and the last is skipped. On equal times the one listed later wins.
            if (time < it->second) continue;
            it->second = time;
            out[*cell] = dir / e.name;
        }
    }
    // Entries still held in memory are the newest of all.
    for (const fs::path& path : TileCacheWrites::held_in(user_folder() / std::string(layer))) {
        if (const std::optional<glm::ivec2> cell = cell_of_name(path.filename().string())) out[*cell] = path;
    }
    return out;
}

// Meant for paths such as those from `newest_entries`, which may still be held in memory, hence
// the look there first. Only the magic and the version are checked, not the key, so the value may
// be out of date. It touches neither counter.
std::optional<engine::io::Json> TileCache::fetch_path(const fs::path& path) {
    if (auto held = TileCacheWrites::find(path); held && held->first.starts_with(engine::format("%s%d|", MAGIC, VERSION))) {
        return std::move(held->second);
    }
    const std::optional<engine::map::CacheEntry> entry = engine::map::read_cache_entry(path);
    if (!entry || !entry->header.starts_with(engine::format("%s%d|", MAGIC, VERSION))) return std::nullopt;
    std::optional<engine::io::Json> value = engine::map::decode_value(entry->body());
    if (!value || value->is_null()) return std::nullopt;
    return value;
}

int64_t TileCache::hits() { return state().hits.load(); }
int64_t TileCache::misses() { return state().misses.load(); }

// Puts the state back as it was at the start, so that the switch, the hashes and the tile digests
// are read afresh on next use.
void TileCache::clear() {
    TileCacheWrites::clear();
    State& s = state();
    const std::lock_guard hold(s.lock);
    s.off.reset();
    s.terrain.clear();
    s.code.clear();
    s.data.clear();
    s.circulation.clear();
    s.tile_digests.clear();
    s.key_printed = false;
    s.hits = 0;
    s.misses = 0;
}

}  // namespace game
