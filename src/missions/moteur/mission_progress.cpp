/*
 * Keeps the player's mission history, unlocks, recent list and offers in memory and carries them
 * to and from the save. Entries are read through entry(), which lays the stored values over a full
 * set of defaults, so the record_ methods can change a complete copy and write it back under the
 * id. Text stamps become game hours through hours_of and go back through stamp_of, both resting on
 * the calendar helpers here. from_save rebuilds the state from nothing and applies limits as it
 * reads, while to_save passes history through entry() again.
 */
#include "src/missions/moteur/mission_progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace game::missions {

namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
    // The year is counted from March, so January and February belong to the year before and a leap
    // day falls at the very end. 1970-01-01 becomes month 10 of 1969: doy 306, doe 135080 in era
    // 4, and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2 ? 1 : 0;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of days_from_civil, with the same March-based year. Day 0 gives era 4, doe 135080,
// yoe 369, doy 306 and mp 10, which turn back into day 1, month 1 and, with the year added for
// January and February, 1970.
void civil_from_days(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

// Empty parts are kept, so "a--b" gives three and an empty text gives one; hours_of relies on the
// exact number. The parts are views into the text passed in and must not outlive it.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return parts;
}

bool whole_text(std::string_view s, int64_t& out) {
    // Twelve characters at most keeps the value far from the int64_t limits, so strtoll cannot
    // overflow.
    if (s.empty() || s.size() > 12) return false;
    const std::string t(s);
    char* end = nullptr;
    const long long v = std::strtoll(t.c_str(), &end, 10);
    // The number must use up the whole text: "07" reads as 7, "7x" is refused and leaves out
    // untouched.
    if (end != t.c_str() + t.size()) return false;
    out = v;
    return true;
}

// More lenient than whole_text: a leading number is enough, so "30x" gives 30, and a text without
// one gives 0.
double real_text(std::string_view s) {
    const std::string t(s);
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    return end == t.c_str() || !std::isfinite(v) ? 0.0 : v;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// The type of each default matters, because entry() accepts a saved value by comparing it with the
// default. A derniere_h of -1 stands for never won, and a meilleur_temps of 0 for no time recorded
// yet.
Json empty_entry() {
    return Json{{"fois", 0}, {"reussites", 0}, {"rejouees", 0}, {"derniere", ""}, {"derniere_h", -1.0},
                {"meilleur_temps", 0.0}, {"gain", 0}, {"note", 0}};
}

// The string items of a list, each once, in their order.
std::vector<std::string> unique_texts(const Json& list) {
    std::vector<std::string> out;
    if (!list.is_array()) return out;
    for (const Json& item : list) {
        if (!item.is_string()) continue;
        const std::string& s = item.get_ref<const std::string&>();
        if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
    }
    return out;
}

// A saved count: a number cut to a whole number, never below 0; anything else 0.
int64_t count_of(const Json& d, std::string_view key) { return std::max<int64_t>(0, whole_of(d, key, 0)); }

Json string_array(const std::vector<std::string>& list) {
    Json a = Json::array();
    for (const std::string& s : list) a.push_back(s);
    return a;
}

}  // namespace

void MissionProgress::clear() {
    history = Json::object();
    unlocks.clear();
    recent.clear();
    offers = Json::object();
    discoveries.clear();
}

Json MissionProgress::entry(std::string_view id) const {
    Json e = empty_entry();
    const Json& saved = dict_of(history, id);
    // The loop runs over the default keys, so unknown keys of the saved entry are left out and a
    // value of the wrong type keeps its default. Two numbers match even when one is whole and the
    // other real, since JSON keeps these as different types.
    for (auto& [key, value] : e.items()) {
        const Json* v = find_key(saved, key);
        if (v && v->type() == value.type()) value = *v;
        else if (v && v->is_number() && value.is_number()) value = *v;
    }
    return e;
}

int64_t MissionProgress::wins(std::string_view id) const { return whole_of(entry(id), "reussites"); }

Json MissionProgress::done() const {
    Json set = Json::object();
    for (const auto& [id, value] : history.items()) {
        if (whole_of(value, "reussites") > 0) set[id] = true;
    }
    return set;
}

bool MissionProgress::has_unlock(std::string_view id) const {
    return std::find(unlocks.begin(), unlocks.end(), id) != unlocks.end();
}

// Refusing the empty id and repeats here keeps unlocks free of both during play.
bool MissionProgress::grant(std::string_view id) {
    if (id.empty() || has_unlock(id)) return false;
    unlocks.emplace_back(id);
    return true;
}

void MissionProgress::record_end(std::string_view id, std::string_view stamp) {
    Json e = entry(id);
    e["fois"] = whole_of(e, "fois") + 1;
    e["derniere"] = std::string(stamp);
    history[std::string(id)] = std::move(e);
    // Erasing before inserting keeps an id in the list once, newest first. With a, b, c, d, e in
    // the list, ending c gives c, a, b, d, e, while ending f gives f, a, b, c, d and drops e.
    std::erase(recent, std::string(id));
    recent.insert(recent.begin(), std::string(id));
    if (recent.size() > RECENT_MAX) recent.resize(RECENT_MAX);
}

// Leaves the play count, the stamp and the recent list to record_end. Both methods read the entry
// afresh and write it back whole, so neither loses what the other stored.
void MissionProgress::record_success(std::string_view id, bool replay, int64_t total, int64_t note, double time,
                                     double now_h, const Json& unlocked) {
    Json e = entry(id);
    // A replay raises its own counter and may still improve time and note below, but the win
    // count, the hour of the last win, the gain and the unlocks stay as they were.
    if (replay) {
        e["rejouees"] = whole_of(e, "rejouees") + 1;
    } else {
        e["reussites"] = whole_of(e, "reussites") + 1;
        e["derniere_h"] = now_h;
        e["gain"] = std::max<int64_t>(0, total);
        if (unlocked.is_array()) {
            for (const Json& u : unlocked) {
                if (u.is_string()) grant(u.get_ref<const std::string&>());
            }
        }
    }
    // A best of 0 or less means no time so far, so the first one is taken as it is: 90 is stored,
    // then 75 replaces it, and a later 120 changes nothing.
    const double best = real_of(e, "meilleur_temps");
    e["meilleur_temps"] = best <= 0.0 ? std::max(0.0, time) : std::min(best, std::max(0.0, time));
    // The best note is kept, within 0 to 5: an old 3 and a new 7 give 5, an old 4 and a new 2 stay
    // at 4.
    e["note"] = std::clamp<int64_t>(std::max(whole_of(e, "note"), note), 0, 5);
    history[std::string(id)] = std::move(e);
}

// The mission in progress comes from the caller and is written as null unless it is an object.
// from_save does not read that key back.
Json MissionProgress::to_save(const Json& running) const {
    Json historique = Json::object();
    for (const auto& [id, value] : history.items()) historique[id] = entry(id);
    return Json{{"historique", std::move(historique)},
                {"deblocages", string_array(unlocks)},
                {"recentes", string_array(recent)},
                {"propositions", offers.is_object() ? offers : Json::object()},
                {"decouvertes", string_array(discoveries)},
                {"en_cours", running.is_object() ? running : Json(nullptr)}};
}

void MissionProgress::from_save(const Json& section, const Json& known) {
    // Clearing first means that whatever the section lacks ends up empty instead of keeping values
    // from the game before.
    clear();
    for (const auto& [id, saved] : dict_of(section, "historique").items()) {
        if (!saved.is_object() || !find_key(known, id)) continue;
        Json e = empty_entry();
        e["fois"] = count_of(saved, "fois");
        e["reussites"] = count_of(saved, "reussites");
        e["rejouees"] = count_of(saved, "rejouees");
        e["derniere"] = text_of(saved, "derniere");
        // An entry without derniere_h takes the hour from its text stamp: "1970-01-02 06:30" gives
        // 30.5. A stamp that cannot be read gives -1, the same value as never won.
        double last = saved.contains("derniere_h") ? real_of(saved, "derniere_h", 0.0)
                                                   : hours_of(e["derniere"].get_ref<const std::string&>());
        // The stamp is set at the end of a play whether or not it was won, so without a win the
        // hour must go back to -1.
        if (e["reussites"].get<int64_t>() == 0) last = -1.0;
        e["derniere_h"] = last;
        e["meilleur_temps"] = std::max(0.0, real_of(saved, "meilleur_temps", 0.0));
        e["gain"] = count_of(saved, "gain");
        e["note"] = std::clamp<int64_t>(whole_of(saved, "note", 0), 0, 5);
        history[id] = std::move(e);
    }
    unlocks = unique_texts(list_of(section, "deblocages"));
    discoveries = unique_texts(list_of(section, "decouvertes"));
    recent = unique_texts(list_of(section, "recentes"));
    // Unknown ids go before the cut to RECENT_MAX, so they cannot push known ones out of the list.
    std::erase_if(recent, [&known](const std::string& id) { return !find_key(known, id); });
    if (recent.size() > RECENT_MAX) recent.resize(RECENT_MAX);
    const Json& offered = dict_of(section, "propositions");
    // Without a list of ids the offers stay the empty object left by clear(); with one, all three
    // keys are present.
    if (const Json* ids = find_key(offered, "ids"); ids && ids->is_array()) {
        Json kept = Json::array();
        for (const std::string& id : unique_texts(*ids)) kept.push_back(id);
        offers = Json{{"graine", whole_of(offered, "graine", 0)},
                      {"ids", std::move(kept)},
                      {"jusqu_a_h", real_of(offered, "jusqu_a_h", 0.0)}};
    }
}

double MissionProgress::hours_of(std::string_view stamp) {
    stamp = trim(stamp);
    const size_t space = stamp.find(' ');
    // When there is no space, substr takes the whole stamp as the date, and the result is midnight
    // of that day.
    const auto date = split(stamp.substr(0, space), '-');
    int64_t y = 0;
    int64_t m = 0;
    int64_t d = 0;
    if (date.size() != 3 || !whole_text(date[0], y)) return -1.0;
    if (!whole_text(date[1], m) || !whole_text(date[2], d) || m < 1 || m > 12 || d < 1 || d > 31) return -1.0;
    double hours = 0.0;
    if (space != std::string_view::npos) {
        const auto time = split(trim(stamp.substr(space + 1)), ':');
        // A time without exactly two parts counts as 0 hours and does not reject the date.
        if (time.size() == 2) hours = real_text(time[0]) + real_text(time[1]) / 60.0;
    }
    return static_cast<double>(days_from_civil(y, m, d)) * 24.0 + hours;
}

std::string MissionProgress::stamp_of(double hours) {
    // Written as a negated comparison so that NaN is refused along with negative hours.
    if (!(hours >= 0.0) || !std::isfinite(hours)) return "";
    // Rounding to whole seconds first stops a tiny error in the real number from losing a minute
    // when the divisions cut. 30.5 hours are 109800 s: 1 day and 23400 s, so "1970-01-02 06:30".
    const int64_t seconds = whole_from(std::round(hours * 3600.0));
    const int64_t days = seconds / 86400;
    const int64_t rest = seconds % 86400;
    int64_t y = 0;
    int64_t m = 0;
    int64_t d = 0;
    civil_from_days(days, y, m, d);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld %02lld:%02lld", static_cast<long long>(y),
                  static_cast<long long>(m), static_cast<long long>(d), static_cast<long long>(rest / 3600),
                  static_cast<long long>(rest % 3600 / 60));
    return buf;
}

}  // namespace game::missions
