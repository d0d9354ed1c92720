/*
 * Turns the credits JSON into display strings and into the labels of a pause menu page. sections()
 * cleans the data first: what it returns is an array of objects, and an "entrees" key, where
 * present, holds an array of objects too. detail(), notice() and the page builder then read each
 * value through text(), which turns a missing or mistyped one into an empty string. notice() and
 * build() also take JSON straight from a caller, so they test for arrays again themselves. What
 * stays between calls is the set of paths already warned about.
 */
#include "src/ui/credits_data.h"

#include <mutex>
#include <set>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/file_system.h"
#include "engine/os/folders.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "src/ui/pause_menu.h"

namespace game {

using engine::io::Json;

namespace {

constexpr std::string_view OWNER = "CreditsData";

// The damaged file is named once per run: the page and the loading screen both read it.
void warn_unreadable_once(const std::filesystem::path& path, std::string_view why) {
    static std::mutex mutex;
    static std::set<std::string> warned;
    {
        // The lock covers the set alone and is released before the log call. insert() reports
        // false for a path already present, so a second failure of the same path stays silent even
        // when its reason differs.
        const std::lock_guard<std::mutex> lock(mutex);
        if (!warned.insert(path.string()).second) return;
    }
    engine::log::warning(OWNER, engine::format("fichier illisible (%s : %s)", path.string().c_str(),
                                               std::string(why).c_str()));
}

// The objects of an array, the others dropped with a warning naming where they stood.
Json objects_of(const Json& list, const std::string& where) {
    Json out = Json::array();
    if (!list.is_array()) {
        // A null list gives an empty array quietly, while another wrong type, such as "entrees":
        // 5, gives the same result with a warning.
        if (!list.is_null()) engine::log::warning(OWNER, engine::format("entrée ignorée (%s)", where.c_str()));
        return out;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].is_object()) {
            out.push_back(list[i]);
        } else {
            // The index is the place in the source list, not in the result: [{}, 3, {}] warns
            // about [1] and returns two objects.
            engine::log::warning(OWNER, engine::format("entrée ignorée (%s[%zu])", where.c_str(), i));
        }
    }
    return out;
}

}  // namespace

Json CreditsData::sections() {
    const auto path = engine::os::Folders::data_path(PATH);
    // When the data folder gives no path for the file, the result is the same empty array as for a
    // missing file.
    return path ? sections(*path) : Json::array();
}

Json CreditsData::sections(const std::filesystem::path& path) {
    const std::optional<std::string> bytes = engine::io::read_file(path);
    if (!bytes || bytes->empty()) return Json::array();
    engine::io::JsonParse parsed = engine::io::try_parse_json(*bytes);
    if (!parsed.value) {
        warn_unreadable_once(path, parsed.error);
        return Json::array();
    }
    if (!parsed.value->is_object()) {
        warn_unreadable_once(path, "pas un objet");
        return Json::array();
    }
    const Json& top = *parsed.value;
    // An object without the key counts as having no credits, and nothing is logged.
    if (!top.contains("sections")) return Json::array();
    Json out = objects_of(top["sections"], "sections");
    for (size_t i = 0; i < out.size(); ++i) {
        Json& s = out[i];
        // objects_of() builds a new array before the assignment replaces the one it read. A
        // section without the key stays without it, so readers still have to test for it.
        if (s.contains("entrees")) s["entrees"] = objects_of(s["entrees"], engine::format("sections[%zu].entrees", i));
    }
    return out;
}

std::string CreditsData::text(const Json& item, std::string_view key) {
    if (!item.is_object()) return {};
    const auto it = item.find(std::string(key));
    // A number, a null or an object under the key reads as empty instead of being converted.
    return it != item.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string CreditsData::display_author(std::string_view author) {
    const size_t open = author.find(" (");
    if (open == std::string_view::npos) return std::string(author);
    // The parenthesis is cut only when "tools/" follows its opening: "Ann (tools/gen.py)" becomes
    // "Ann", while "Ann (Paris)" stays whole.
    if (author.find("tools/", open) == std::string_view::npos) return std::string(author);
    return std::string(author.substr(0, open));
}

std::string CreditsData::detail(const Json& entry) {
    // The array order is the display order. The author is shortened here, before the comparison
    // below, so repeats are judged on the text that is shown.
    const std::string items[] = {display_author(text(entry, "auteur")), text(entry, "licence"),
                                 text(entry, "attribution")};
    std::string out;
    for (size_t i = 0; i < 3; ++i) {
        if (items[i].empty()) continue;
        bool seen = false;
        // Each item is compared with those before it, so the first of two equal texts stays: "A",
        // "CC0", "A" gives "A · CC0".
        for (size_t j = 0; j < i; ++j) seen = seen || items[j] == items[i];
        if (seen) continue;
        if (!out.empty()) out += SEPARATOR;
        out += items[i];
    }
    return out;
}

std::string CreditsData::notice(const Json& sections) {
    std::string out;
    if (!sections.is_array()) return out;
    for (const Json& s : sections) {
        // The key is tested before it is indexed, because a const object cannot create a missing
        // one.
        if (text(s, "id") != NOTICE_SECTION || !s.contains("entrees") || !s["entrees"].is_array()) continue;
        for (const Json& e : s["entrees"]) {
            const std::string attribution = text(e, "attribution");
            if (attribution.empty()) continue;
            const std::string licence = text(e, "licence");
            if (!out.empty()) out += SEPARATOR;
            out += attribution;
            // rfind() from position 0 is a prefix test: "ODbL 1.0" adds " (ODbL 1.0)" after the
            // attribution, and a licence with another beginning adds nothing.
            if (licence.rfind("ODbL", 0) == 0) out += " (" + licence + ")";
        }
    }
    return out;
}

void CreditsPage::build(PauseMenu& menu, engine::ui::BoxContainer& body) { build(menu, body, CreditsData::sections()); }

void CreditsPage::build(PauseMenu& menu, engine::ui::BoxContainer& body, const Json& sections) {
    // Hands back what body.add() returns, so that the opening line can be adjusted once it is in
    // place.
    const auto add = [&](std::string text, std::string style) {
        auto label = menu._label(std::move(text), std::move(style));
        label->set_wrap(true);
        return body.add(std::move(label));
    };
    const std::string notice = CreditsData::notice(sections);
    if (!notice.empty()) {
        // format() is given a C string, so the string_view is copied first; the temporary lives
        // until the full expression ends.
        add(engine::format(std::string(OPENING).c_str(), notice.c_str()), "")->set_focus_mode(engine::ui::FocusMode::all);
    }
    if (!sections.is_array()) return;
    for (const Json& s : sections) {
        // The title is added before the entries are checked, so a section without any still shows
        // its heading.
        add(CreditsData::text(s, "titre"), "SectionLabel");
        if (!s.contains("entrees") || !s["entrees"].is_array()) continue;
        for (const Json& e : s["entrees"]) {
            add(CreditsData::text(e, "nom"), "");
            const std::string detail = CreditsData::detail(e);
            if (!detail.empty()) add(detail, "MutedLabel");
        }
    }
}

}  // namespace game
