// Bringing a save of an older version, or with damaged sections, to the current version.

#include <algorithm>

#include "engine/core/log.h"
#include "src/profiles/json_fields.h"
#include "src/profiles/save_game.h"
#include "src/profiles/wallet.h"

using engine::io::Json;

namespace game {
namespace {

// The sections that must be dictionaries become empty ones otherwise.
void keep_object(Json& data, std::string_view key) {
    // Missing, null or of another type, the section ends as {}, so the code after this can index
    // it as an object.
    const Json* v = json_fields::find(data, key);
    if (!v || !v->is_object()) data[std::string(key)] = Json::object();
}

// Afterwards "cents" is a whole number in every case: the stored balance, or the starting amount
// with a warning when the stored one is refused.
void migrate_wallet(Json& data) {
    const Json* wallet = json_fields::find(data, "wallet");
    const Json* cents = wallet ? json_fields::find(*wallet, "cents") : nullptr;
    if (cents && Wallet::valid_cents(*cents)) {
        // 500.0 is a usable balance; the save keeps it as the whole number 500.
        const int64_t whole = cents->is_number_float() ? static_cast<int64_t>(cents->get<double>())
                                                       : cents->get<int64_t>();
        // `cents` points into the entry overwritten here, so its value is copied out first. Other
        // keys of the wallet stay.
        data["wallet"]["cents"] = whole;
        return;
    }
    const std::string stored = wallet ? engine::io::dump_json(*wallet, {.indent = -1}) : "null";
    engine::log::warning("SaveGame", "argent absent ou invalide (" + stored + "), 200 € rétablis");
    data["wallet"] = Json{{"cents", Wallet::START_CENTS}};
}

bool is_weather(const std::string* name) {
    return name && std::find(SaveGame::WEATHERS.begin(), SaveGame::WEATHERS.end(), *name) !=
                       SaveGame::WEATHERS.end();
}

// A text of exactly three parts separated by "-".
bool is_date_text(const Json& v) {
    // Counts the dashes only: "a-b-c" passes, and judging the parts is left to whoever parses
    // them.
    return v.is_string() && std::count(v.get_ref<const std::string&>().begin(),
                                       v.get_ref<const std::string&>().end(), '-') == 2;
}

// Bad entries are erased instead of getting a default, because restore_world() leaves the clock's
// own value alone for a key that is missing.
void migrate_world(Json& data) {
    keep_object(data, "world");
    Json& world = data["world"];
    if (world.contains("weather") && !is_weather(json_fields::text(world, "weather")))
        world.erase("weather");
    if (world.contains("weather_state") && !world["weather_state"].is_object())
        world.erase("weather_state");
    for (const char* key : {"time", "time_speed"}) {
        if (world.contains(key) && !world[key].is_number()) world.erase(key);
    }
    if (world.contains("date") && !is_date_text(world["date"])) world.erase("date");
}

}  // namespace

Json SaveGame::migrate(Json data, int from_version) {
    if (!data.is_object()) data = Json::object();
    // The steps for old versions overwrite their sections before the checks common to all versions
    // run. Version 1 goes through both steps, version 2 only through the second.
    if (from_version < 2) {
        data["wallet"] = Json{{"cents", Wallet::START_CENTS}};
        data["rides"] = Json::object();
    }
    migrate_wallet(data);
    keep_object(data, "rides");
    if (from_version < 3) {
        data["missions"] = Json::object();
        data["profil"] = Json::object();
    }
    keep_object(data, "missions");
    keep_object(data, "profil");
    // The home is optional: a missing section stays missing and a damaged one is dropped, without
    // an empty one in its place.
    if (data.contains("logement") && !data["logement"].is_object()) data.erase("logement");
    migrate_world(data);
    data["version"] = VERSION;
    return data;
}

}  // namespace game
