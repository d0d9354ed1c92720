/*
 * Turns a folder of mission files into an index of the valid ones, and goes back to the files for
 * full definitions. The index is built lazily: the const readers go through known(), which calls
 * build() when needed and fills mutable members. Changing the world port or clearing drops it,
 * since validation depends on that port. Eligibility is judged on index entries alone, while
 * read_def() follows the path stored in an entry to reopen its file.
 */
#include "src/missions/bibliotheque/mission_library.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/io/file_system.h"
#include "engine/os/folders.h"
#include "src/missions/bibliotheque/mission_eligibility.h"
#include "src/missions/bibliotheque/mission_validation.h"

namespace game::missions {

namespace {

constexpr std::string_view SUFFIX = ".json";

// The file's object, or nullopt when it cannot be read or parsed.
std::optional<Json> read_object(const std::filesystem::path& path) {
    const auto bytes = engine::io::read_file(path);
    if (!bytes) return std::nullopt;
    std::optional<Json> value = engine::io::try_parse_json(*bytes).value;
    if (!value || !value->is_object()) return std::nullopt;
    return value;
}

}  // namespace

MissionLibrary::Paths MissionLibrary::Paths::in(const std::filesystem::path& data_dir) {
    return {data_dir / DIR, data_dir / SCHEMA, data_dir / TEXTS_DIR / (std::string(LANGUAGE) + ".json")};
}

// The text table takes its path from the member, not from the parameter, which has been moved from
// by then. The world pointer starts on the object's own stand-alone world, which a copied library
// would share by address. A registry passed in is not owned and must outlive the library.
MissionLibrary::MissionLibrary(Paths paths, const MissionRegistry* registry)
    : paths_(std::move(paths)), registry_(registry), texts_(paths_.texts), world_(&standalone_) {
    if (!registry_) {
        own_registry_ = std::make_unique<MissionRegistry>(paths_.schema);
        registry_ = own_registry_.get();
    }
}

MissionLibrary::~MissionLibrary() = default;

MissionLibrary& MissionLibrary::shared() {
    static MissionLibrary library(Paths::in(engine::os::Folders::data_dir()));
    return library;
}

// Pointers handed out by definition() die here. Setting the same text path again makes the next
// lookup reread the table.
void MissionLibrary::clear() {
    index_ = Json::object();
    built_ = false;
    read_.clear();
    texts_.set_path(paths_.texts);
    world_ = &standalone_;
}

void MissionLibrary::set_world(MissionWorld* world) {
    MissionWorld* next = world ? world : &standalone_;
    // Installing the current port again keeps the index. A null port means the stand-alone world.
    if (next == world_) return;
    world_ = next;
    // An index built against the former port judged its places there: judge them again.
    built_ = false;
    index_ = Json::object();
}

const Json& MissionLibrary::schema() const { return registry_->schema(); }

int64_t MissionLibrary::euros(const Json& def) { return std::max<int64_t>(0, whole_of(dict_of(def, "recompense"), "euros")); }

std::vector<std::string> MissionLibrary::validate(const Json& def) const {
    MissionValidation check(schema(), *world_, texts_, paths_.schema.filename().string());
    return check.run(def);
}

void MissionLibrary::build() const {
    // Set before the work, so a folder that cannot be listed leaves an empty index that is not
    // retried on each call, only after a reload, a clear or a change of port.
    built_ = true;
    index_ = Json::object();
    const auto files = engine::io::list_dir(paths_.catalogue);
    if (!files) return;
    for (const engine::io::DirEntry& file : *files) {
        if (file.is_dir || !std::string_view(file.name).ends_with(SUFFIX)) continue;
        const std::filesystem::path path = paths_.catalogue / file.name;
        std::optional<Json> def = read_object(path);
        if (!def || !(*def)["id"].is_string()) {
            engine::log::warning_line("Missions : " + file.name + " illisible (JSON invalide), ignoré");
            continue;
        }
        const std::string id = (*def)["id"].get<std::string>();
        std::vector<std::string> problems = validate(*def);
        // A file a.json holding id "b" is turned away. As file names are unique in the folder, two
        // entries cannot claim one id.
        if (file.name.substr(0, file.name.size() - SUFFIX.size()) != id) {
            problems.push_back("le fichier doit s'appeler " + id + ".json");
        }
        if (!problems.empty()) {
            std::string line = "Missions : " + file.name + " écartée :";
            for (const std::string& p : problems) line += "\n  - " + p;
            engine::log::warning_line(line);
            continue;
        }
        Json entry = Json::object();
        entry["fichier"] = path.string();
        // Absent fields are left out rather than stored as null. The entry must keep the fields
        // refusal() reads, because eligible() passes it in place of the definition.
        for (const std::string_view key : INDEX_FIELDS) {
            if (const Json* v = find_key(*def, key)) entry[std::string(key)] = *v;
        }
        entry["euros"] = euros(*def);
        index_[id] = std::move(entry);
    }
}

const Json& MissionLibrary::index(bool reload) {
    if (reload || !built_) build();
    return index_;
}

const Json& MissionLibrary::known() const {
    if (!built_) build();
    return index_;
}

// The file may have changed since the index was built; it is parsed again here but not validated
// again.
Json MissionLibrary::read_def(std::string_view id) const {
    const Json* entry = find_key(known(), id);
    if (!entry) return Json::object();
    std::optional<Json> def = read_object(std::filesystem::path(text_of(*entry, "fichier")));
    return def ? std::move(*def) : Json::object();
}

Json MissionLibrary::get_def(std::string_view id) { return read_def(id); }

Json MissionLibrary::all(bool reload) {
    index(reload);
    Json out = Json::object();
    for (const auto& [id, entry] : index_.items()) out[id] = read_def(id);
    return out;
}

// The returned pointer stays valid when other ids are read, since map nodes do not move, but a new
// call for the same id overwrites what it points to. If the file can no longer be read the result
// is null and the earlier copy stays as it was.
const Json* MissionLibrary::definition(std::string_view id) const {
    Json def = read_def(id);
    if (def.empty()) return nullptr;
    const auto it = read_.find(id);
    if (it != read_.end()) {
        it->second = std::move(def);
        return &it->second;
    }
    return &read_.emplace(std::string(id), std::move(def)).first->second;
}

// Only indexed ids get the full checks, which then show what changed in the file since the build.
// Any other id gives the single "inconnue" message.
std::vector<std::string> MissionLibrary::messages(std::string_view id) const {
    const Json def = read_def(id);
    if (def.empty()) return {"mission inconnue " + std::string(id)};
    std::vector<std::string> problems = validate(def);
    if (text_of(def, "id") != id) problems.push_back("le fichier doit s'appeler " + text_of(def, "id") + ".json");
    return problems;
}

std::string MissionLibrary::refusal(const Json& def, const MissionWorld& policy, const Json& context) const {
    return MissionEligibility::refusal(def, policy, context);
}

MissionVariant MissionLibrary::variant(const Json& def, int64_t n) const { return MissionEligibility::with_variant(def, n); }

std::vector<Json> MissionLibrary::eligible(const MissionWorld& policy, const Json& context) const {
    std::vector<Json> out;
    for (const auto& [id, entry] : known().items()) {
        if (MissionEligibility::refusal(entry, policy, context).empty()) out.push_back(entry);
    }
    std::sort(out.begin(), out.end(), [](const Json& a, const Json& b) { return text_of(a, "id") < text_of(b, "id"); });
    return out;
}

}  // namespace game::missions
