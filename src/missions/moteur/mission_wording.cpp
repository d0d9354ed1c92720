/*
 * Fills a wording with its arguments in one left-to-right pass. The text-list overload turns its
 * arguments into a JSON array for the other one, which writes each placeholder through shown,
 * whole_arg or two_digits and copies other characters as they are. Text brought in by an argument
 * is not scanned again, so a "%s" inside it stays plain. The set of keys that already warned is
 * shared by the whole process.
 */
#include "src/missions/moteur/mission_wording.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/log.h"

namespace game::missions {

namespace {

// Pads the digits, not the sign: 5 gives "05" and -5 gives "-05". Negating in unsigned arithmetic
// keeps the smallest 64-bit value from overflowing.
std::string two_digits(int64_t n) {
    const uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    std::string s = std::to_string(magnitude);
    if (s.size() < 2) s.insert(0, 1, '0');
    return n < 0 ? "-" + s : s;
}

int64_t whole_arg(const Json& a) {
    if (a.is_number()) return whole_from(a, 0);
    if (a.is_boolean()) return a.get<bool>() ? 1 : 0;
    if (a.is_string()) {
        const std::string& s = a.get_ref<const std::string&>();
        char* end = nullptr;
        const double x = std::strtod(s.c_str(), &end);
        // The whole text must read as a finite number: "12" gives 12 and "3.7" gives 3, while "12
        // km", "" and "inf" end at 0.
        if (!s.empty() && end == s.c_str() + s.size() && std::isfinite(x)) return whole_from(x);
    }
    return 0;
}

}  // namespace

std::set<std::string, std::less<>>& MissionWording::warned() {
    static std::set<std::string, std::less<>> keys;
    return keys;
}

void MissionWording::clear() { warned().clear(); }

std::string MissionWording::shown(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_float()) {
        const double x = v.get<double>();
        // Below 1e15 a whole double converts exactly, so 3.0 shows as "3"; larger or fractional
        // reals go to the JSON dump.
        if (std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 1e15) return std::to_string(whole_from(x));
    }
    return engine::io::dump_json(v, {-1, ' '});
}

std::string MissionWording::fill(std::string_view form, const std::vector<std::string>& args, std::string_view key) {
    if (args.empty()) return std::string(form);
    Json list = Json::array();
    for (const std::string& a : args) list.push_back(a);
    return fill(form, list, key);
}

std::string MissionWording::fill(std::string_view form, const Json& args, std::string_view key) {
    const size_t given = args.is_array() ? args.size() : 0;
    if (given == 0) return std::string(form);
    std::string out;
    out.reserve(form.size() + 16);
    size_t next = 0;
    size_t wanted = 0;
    for (size_t i = 0; i < form.size(); ++i) {
        const std::string_view rest = form.substr(i);
        size_t length = 0;
        if (rest.starts_with("%%")) {
            out += '%';
            ++i;
            continue;
        }
        if (rest.starts_with("%s") || rest.starts_with("%d")) length = 2;
        if (rest.starts_with("%02d")) length = 4;
        if (length == 0) {
            out += form[i];
            continue;
        }
        ++wanted;
        if (next < given) {
            const Json& a = args[next++];
            if (rest[1] == 's') {
                out += shown(a);
            } else if (length == 2) {
                out += std::to_string(whole_arg(a));
            } else {
                out += two_digits(whole_arg(a));
            }
        } else {
            out += rest.substr(0, length);
        }
        // The loop's own ++i takes the placeholder's last character.
        i += length - 1;
    }
    // Too few and too many arguments both count as a mismatch; insert reports true only for a new
    // key, which silences repeats.
    if (wanted != given && warned().insert(std::string(key)).second) {
        engine::log::warning("MissionLibrary", "texte « " + std::string(key) + " » : " + std::to_string(wanted) +
                                                   " valeurs attendues, " + std::to_string(given) + " données");
    }
    return out;
}

}  // namespace game::missions
