/*
 * Loads, checks, changes and writes the store of player profiles, a JSON dictionary that the
 * caller holds between calls. load_data() rebuilds it from the valid parts of the file; create()
 * and set_code() change the caller's dictionary in memory, and those changes reach the disk only
 * through write_data(). Look-ups treat a value of the wrong type as missing instead of failing on
 * it. The parental lock is a salt and a digest, made by set_code() and compared by check_code(). A
 * valid id also names the profile's save file, which adopt_legacy_save() can fill from an older
 * single save.
 */
#include "src/profiles/player_profiles.h"

#include <algorithm>
#include <random>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/rng.h"
#include "engine/io/atomic_file.h"
#include "engine/io/file_system.h"
#include "engine/io/hashing.h"
#include "engine/os/folders.h"
#include "src/profiles/json_fields.h"
#include "src/profiles/profile_text.h"
#include "src/profiles/save_game.h"
#include "src/profiles/store_files.h"

namespace fs = std::filesystem;
using engine::io::Json;

namespace game {
namespace {

constexpr std::string_view LOG_CLASS = "PlayerProfiles";
constexpr std::string_view FALLBACK_ID = "joueur";

bool is_text(const Json& d, std::string_view key) { return json_fields::text(d, key) != nullptr; }

// The reference points into `d`, or to a static empty text when the key is missing or not text, so
// it must not outlive `d` or a change to that key.
const std::string& text_at(const Json& d, std::string_view key) {
    static const std::string none;
    const std::string* text = json_fields::text(d, key);
    return text ? *text : none;
}

bool is_type(std::string_view type) {
    return std::find(PlayerProfiles::TYPES.begin(), PlayerProfiles::TYPES.end(), type) !=
           PlayerProfiles::TYPES.end();
}

// The profiles of a store, or an empty list when it has none.
const Json& profiles_of(const Json& d) {
    static const Json none = Json::array();
    if (!d.is_object()) return none;
    const auto it = d.find("profils");
    return it != d.end() && it->is_array() ? *it : none;
}

// A profile without an "id" reads as "", so asking for "" can match it.
bool has_id(const Json& list, std::string_view id) {
    return std::any_of(list.begin(), list.end(), [&](const Json& p) {
        return p.is_object() && text_at(p, "id") == id;
    });
}

// The retained profiles of a loaded file, rebuilt with exactly the record's keys.
Json retained_profiles(const Json& raw) {
    Json kept = Json::array();
    for (const Json& p : profiles_of(raw)) {
        // The id is looked up among the profiles already kept, so the first of two with the same
        // id stays and the later one is dropped.
        if (!p.is_object() || !PlayerProfiles::valid_profile(p) || has_id(kept, text_at(p, "id")))
            continue;
        // Other keys of the record are lost here. A missing "cree" becomes "", since
        // valid_profile() does not ask for it.
        kept.push_back(Json{{"id", text_at(p, "id")},
                            {"prenom", text_at(p, "prenom")},
                            {"type", text_at(p, "type")},
                            {"cree", text_at(p, "cree")}});
    }
    return kept;
}

// A lock needs both its salt and its digest. With either one missing the result is {}, which
// has_code() reads as no code set.
Json retained_lock(const Json& raw) {
    const auto it = raw.find("verrou");
    if (it == raw.end() || !it->is_object() || !is_text(*it, "sel") || !is_text(*it, "hache"))
        return Json::object();
    return Json{{"sel", text_at(*it, "sel")}, {"hache", text_at(*it, "hache")}};
}

// The program's generator for salts, seeded once from the system.
engine::Rng& salt_rng() {
    static engine::Rng rng = [] {
        std::random_device device;
        // Each device() call fills one 32-bit half, so four calls make the generator's two 64-bit
        // arguments.
        const uint64_t seed = (static_cast<uint64_t>(device()) << 32) | device();
        return engine::Rng(seed, (static_cast<uint64_t>(device()) << 32) | device());
    }();
    return rng;
}

// set_code() and check_code() must build the same text, "salt:code". A change to this form would
// make the codes already stored fail.
std::string digest_of(std::string_view salt, std::string_view code) {
    std::string text(salt);
    text += ':';
    text += code;
    return engine::io::sha256_hex(text);
}

// `table` must list its entries in the order of TYPES.
std::string_view type_entry(std::string_view type, const std::array<std::string_view, 3>& table) {
    for (size_t i = 0; i < PlayerProfiles::TYPES.size(); ++i) {
        if (PlayerProfiles::TYPES[i] == type) return table[i];
    }
    return {};
}

// Whether the file is one load_data() refuses as a whole (and warns about).
bool is_damaged(const store_files::ReadResult& read) {
    return read.state == store_files::ReadState::unreadable ||
           (read.state == store_files::ReadState::object && text_at(read.value, "format") != PlayerProfiles::FORMAT);
}

// "<store>.bak", else "<store>.bak.2", ".bak.3" ... : the first name that holds nothing yet, so
// that no copy kept aside earlier is covered.
std::optional<fs::path> free_aside_name(const fs::path& path) {
    const fs::path first = engine::io::bak_path_of(path);
    if (!engine::io::file_exists(first) && !engine::io::dir_exists(first)) return first;
    // The plain ".bak" name counts as the first copy, so the loop ends at ".bak.20" for 20 names
    // in all. With ".bak" and ".bak.2" taken the result is ".bak.3". A folder of that name counts
    // as taken too.
    for (int n = 2; n <= PlayerProfiles::MAX_ASIDE_COPIES; ++n) {
        fs::path next = first;
        next += engine::format(".%d", n);
        if (!engine::io::file_exists(next) && !engine::io::dir_exists(next)) return next;
    }
    return std::nullopt;
}

// A damaged store may still hold profiles and the parental lock that a person could recover:
// it is moved aside before anything is written over it. False when it could not be.
bool keep_damaged_store_aside(const fs::path& path) {
    // Reads the file again rather than relying on an earlier load, so the check holds for what is
    // on disk just before the write.
    if (!is_damaged(store_files::read_object(path))) return true;
    const std::optional<fs::path> aside = free_aside_name(path);
    if (!aside) {
        engine::log::warning(LOG_CLASS, "fichier des profils illisible (" + path.string() +
                                            ") : plus de nom libre pour le garder de côté, rien n'est écrit");
        return false;
    }
    if (!engine::io::move_file(path, *aside, LOG_CLASS)) return false;
    engine::log::warning(LOG_CLASS, "fichier des profils illisible gardé de côté : " + aside->string());
    return true;
}

}  // namespace

fs::path PlayerProfiles::store_path() { return engine::os::Folders::user_dir() / PATH; }

Json PlayerProfiles::empty() {
    return Json{{"format", FORMAT}, {"version", VERSION}, {"profils", Json::array()},
                {"actif", ""},      {"verrou", Json::object()}};
}

Json PlayerProfiles::load_data() { return load_data(store_path()); }

// Only reads: a damaged file stays where it is until write_data() moves it. The result starts from
// empty(), so unknown keys of the file are dropped and disappear from the disk at the next write.
Json PlayerProfiles::load_data(const fs::path& path) {
    const store_files::ReadResult read = store_files::read_object(path);
    if (read.state == store_files::ReadState::missing) return empty();
    if (read.state != store_files::ReadState::object || text_at(read.value, "format") != FORMAT) {
        engine::log::warning(LOG_CLASS, "fichier des profils illisible, ignoré (" + path.string() + ")");
        return empty();
    }
    Json d = empty();
    d["profils"] = retained_profiles(read.value);
    // Looked up in the filtered list, so "profils" must be set first. If "actif" names a profile
    // that was dropped, it stays "" and no profile is active.
    const std::string& actif = text_at(read.value, "actif");
    if (has_id(d["profils"], actif)) d["actif"] = actif;
    d["verrou"] = retained_lock(read.value);
    return d;
}

bool PlayerProfiles::write_data(const Json& d) { return write_data(d, store_path()); }

bool PlayerProfiles::write_data(const Json& d, const fs::path& path) {
    // Works on a copy, so the caller's dictionary does not get the forced format and version. A
    // value that is not a dictionary is written as an empty store.
    Json copy = d.is_object() ? d : empty();
    copy["format"] = FORMAT;
    copy["version"] = VERSION;
    std::string text = engine::io::dump_json(copy);
    text.push_back('\n');
    // Has to come before the write, whose rename would replace the damaged file and what could be
    // recovered from it.
    if (!keep_damaged_store_aside(path)) return false;
    // The new store is renamed over the old one: at no moment is there no store on disk.
    return engine::io::write_file_atomic(path, text, LOG_CLASS);
}

// The name must still hold something after cleaning, but the record itself is not changed:
// retained_profiles() keeps the name as it was in the file.
bool PlayerProfiles::valid_profile(const Json& p) {
    return p.is_object() && valid_id(text_at(p, "id")) && is_text(p, "prenom") &&
           !clean_name(text_at(p, "prenom")).empty() && is_type(text_at(p, "type"));
}

bool PlayerProfiles::valid_id(std::string_view id) { return profile_text::is_id(id, MAX_ID_BASE); }

std::string PlayerProfiles::clean_name(std::string_view prenom) {
    return profile_text::clean_name(prenom, MAX_NAME);
}

// Returns a copy, so a change to it does not reach the store.
Json PlayerProfiles::find(const Json& d, std::string_view profile_id) {
    for (const Json& p : profiles_of(d)) {
        if (p.is_object() && text_at(p, "id") == profile_id) return p;
    }
    return Json::object();
}

Json PlayerProfiles::active(const Json& d) {
    if (!d.is_object()) return Json::object();
    const std::string& actif = text_at(d, "actif");
    // The empty case is handled here because find() with "" would match a profile that has no id.
    return actif.empty() ? Json::object() : find(d, actif);
}

Json PlayerProfiles::create(Json& d, std::string_view prenom, std::string_view type) {
    const std::string name = clean_name(prenom);
    if (name.empty() || !is_type(type) || !d.is_object()) return Json::object();
    const std::string base = profile_text::id_base(name, MAX_ID_BASE, FALLBACK_ID);
    const Json& list = profiles_of(d);
    std::string id = base;
    // Counts up from 2 until the id is free: with base "lea" and both "lea" and "lea_2" taken, the
    // new id is "lea_3". The counter comes on top of MAX_ID_BASE.
    for (int n = 2; has_id(list, id); ++n) id = engine::format("%s_%d", base.c_str(), n);

    Json record{{"id", id}, {"prenom", name}, {"type", type}, {"cree", store_files::local_timestamp()}};
    // All refusals are behind this point, so a refused call leaves `d` untouched. A missing or
    // mistyped list is replaced, since push_back needs an array.
    if (!d.contains("profils") || !d["profils"].is_array()) d["profils"] = Json::array();
    d["profils"].push_back(record);
    d["actif"] = id;
    return record;
}

std::string_view PlayerProfiles::label(std::string_view type) { return type_entry(type, LABELS); }
std::string_view PlayerProfiles::description(std::string_view type) {
    return type_entry(type, DESCRIPTIONS);
}

// Looks only at whether the lock is a non-empty dictionary; check_code() tests the two texts
// inside.
bool PlayerProfiles::has_code(const Json& d) {
    if (!d.is_object()) return false;
    const auto it = d.find("verrou");
    return it != d.end() && it->is_object() && !it->empty();
}

// Checks the text and not a number, so "0042" passes while "42" and "12a4" do not.
bool PlayerProfiles::valid_code(std::string_view code) {
    return code.size() == CODE_LENGTH &&
           std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool PlayerProfiles::set_code(Json& d, std::string_view code) {
    if (!valid_code(code) || !d.is_object()) return false;
    engine::Rng& rng = salt_rng();
    const uint32_t high = rng.next_u32();
    const uint32_t low = rng.next_u32();
    // The zero padding keeps the salt at 16 hex digits: 0x1f and 0x2 give "0000001f00000002".
    const std::string salt = engine::format("%08x%08x", high, low);
    d["verrou"] = Json{{"sel", salt}, {"hache", digest_of(salt, code)}};
    return true;
}

// False covers a wrong code, a malformed one and a store without a lock alike; a caller that must
// tell them apart asks has_code() and valid_code() first.
bool PlayerProfiles::check_code(const Json& d, std::string_view code) {
    if (!has_code(d) || !valid_code(code)) return false;
    const Json& lock = d["verrou"];
    if (!is_text(lock, "sel") || !is_text(lock, "hache")) return false;
    return digest_of(text_at(lock, "sel"), code) == text_at(lock, "hache");
}

std::optional<fs::path> PlayerProfiles::save_path(std::string_view profile_id) {
    // Tested before the id becomes part of a path.
    if (!valid_id(profile_id)) {
        engine::log::warning(LOG_CLASS, "identifiant de profil refusé (" + std::string(profile_id) + ")");
        return std::nullopt;
    }
    return engine::os::Folders::user_dir() / SAVE_DIR / (std::string(profile_id) + ".json");
}

// The save is moved, not copied, so only one profile can inherit it: a second call finds no old
// file and returns false. False is therefore also the ordinary answer when there is nothing to
// adopt.
bool PlayerProfiles::adopt_legacy_save(std::string_view profile_id, std::string_view legacy) {
    const std::optional<fs::path> from = engine::os::Folders::user_path(legacy);
    if (!from || !engine::io::file_exists(*from)) return false;
    const std::optional<fs::path> to = save_path(profile_id);
    // make_dirs() creates the profiles' folder first, since the move needs it to exist. `to` is
    // tested before it is dereferenced.
    if (!to || !engine::io::make_dirs(to->parent_path(), LOG_CLASS)) return false;
    // A profile's own save, even one left only as its backup, is never covered by the old one.
    if (SaveGame::exists(*to)) return false;
    return engine::io::move_file(*from, *to, LOG_CLASS);
}

}  // namespace game
