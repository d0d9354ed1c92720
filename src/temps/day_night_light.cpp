// The light of the day and night cycle: the sun or the moon, the street lamps and the lamp
// globals every frame; the sky, clouds, ambient light, saturation, fog and exposure of the world
// environment and the other light globals on each environment refresh.

#include <algorithm>
#include <cmath>

#include "engine/core/easing.h"
#include "engine/core/log.h"
#include "engine/os/clock.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/light3d.h"
#include "engine/scene3d/world3d.h"
#include "src/services/graphics_quality.h"
#include "src/services/settings_manager.h"
#include "src/systems/furniture_quality.h"
#include "src/temps/day_night_cycle.h"
#include "src/temps/night_ambiance.h"
#include "src/temps/rain.h"
#include "src/temps/rain_atmosphere.h"
#include "src/temps/season.h"
#include "src/temps/sky_clouds.h"
#include "src/temps/sun_position.h"
#include "src/temps/wind.h"

namespace game {
namespace {

using engine::lerp;
using engine::smoothstep;

// The weight k is not clamped: 0 gives a, 1 gives b, and a value outside that range extrapolates
// past them.
glm::dvec3 mix3(const glm::dvec3& a, const glm::dvec3& b, double k) { return a + (b - a) * k; }

glm::vec3 to_float(const glm::dvec3& c) {
    return {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b)};
}

// Without a render server the write is dropped silently, so callers need no check of their own.
void set_global(std::string_view name, const engine::render::ShaderValue& value) {
    if (engine::render::RenderServer* server = engine::World3D::current().render) server->global_shader_parameter_set(name, value);
}

// The preset the settings run with; empty without a settings service.
std::string_view settings_preset() {
    // The view borrows the text held by the settings service. Use it at once rather than keeping
    // it across a change of the setting.
    const SettingsManager* settings = SettingsManager::instance();
    return settings ? std::string_view(settings->graphics_quality) : std::string_view();
}

}  // namespace

double DayNightCycle::street_light_level_for(double elevation, double cover, double rain_sky) {
    return LightTables::lamp_level(elevation, LightTables::lights_threshold(cover, rain_sky));
}

// Linear ramp over elevation: 0 at SHOP_LIGHTS_FROM, 1 at SHOP_LIGHTS_FULL, clamped beyond both.
// The division needs the two constants to differ.
double DayNightCycle::shop_light_level(double elevation) {
    return std::clamp((SHOP_LIGHTS_FROM - elevation) / (SHOP_LIGHTS_FROM - SHOP_LIGHTS_FULL), 0.0, 1.0);
}

std::pair<double, double> DayNightCycle::window_shares(double hour, bool weekend) {
    // fmod keeps the sign of its input, so negative hours need the extra turn: 25.5 becomes 1.5,
    // and -1.5 becomes 22.5. The tables below are then looked up by hour, although the lookup
    // function is named for elevation.
    double h = std::fmod(hour, 24.0);
    if (h < 0.0) h += 24.0;
    const double home = LightTables::by_elevation(h, HOME_WINDOWS);
    const double office = LightTables::by_elevation(h, OFFICE_WINDOWS) * (weekend ? WEEKEND_OFFICES : 1.0);
    return {home, office};
}

// 1 with the sun at -4.5 degrees or lower, 0 from the horizon up, and 0.5 at -2.25.
double DayNightCycle::dusk_cloud_dark(double h) { return 1.0 - smoothstep(-4.5, 0.0, h); }

// Scales the distance of each channel from the luminance: k = 0 gives grey, 1 leaves the colour as
// it is, more strengthens it. Pure red at k = 1.5 has luminance 0.2126 and would get green at
// -0.106, hence the floor at zero. There is no upper limit.
glm::dvec3 DayNightCycle::saturate(const glm::dvec3& colour, double k) {
    const double y = 0.2126 * colour.r + 0.7152 * colour.g + 0.0722 * colour.b;
    return glm::max(glm::dvec3(y) + (colour - glm::dvec3(y)) * k, glm::dvec3(0.0));
}

// Packs begin, end and curve into x, y and z. With no mist and a haze of 1, begin is 120 under a
// clear sky, 60 under dry overcast and 15 under a fully dark rain sky.
glm::dvec3 DayNightCycle::fog_distances(double overcast, double dry, double mist, double rain, double haze,
                                        std::string_view preset) {
    const double begin = lerp(120.0, lerp(15.0, 60.0, dry), overcast) * haze * lerp(1.0, MIST_BEGIN, mist);
    // Haze can only shorten the end distance: the min stops a value above 1 from pushing it out,
    // while begin above does move with it.
    const double end = lerp(3900.0, lerp(1500.0, 2600.0, dry), overcast) * GraphicsQuality::fog_scale(preset) *
                       std::min(haze, 1.0) * lerp(1.0, MIST_END, mist) * RainAtmosphere::fog_scale(rain);
    return {begin, end, lerp(1.6, 1.0, overcast)};
}

// Searches the siblings of this node and keeps the first directional light and the first world
// environment. References already held are left alone, so a repeated call only fills in what is
// absent.
void DayNightCycle::find_light_nodes() {
    engine::Node* parent = this->parent();
    if (!parent) return;
    for (const std::unique_ptr<engine::Node>& owned : parent->get_children()) {
        engine::Node* child = owned.get();
        if (!sun_) {
            auto* light = dynamic_cast<engine::Light3D*>(child);
            if (light && light->type() == engine::render::LightType::directional) sun_ = engine::ObjectRef<engine::Light3D>(light);
        }
        if (!environment_) environment_ = engine::ObjectRef<engine::WorldEnvironment>(dynamic_cast<engine::WorldEnvironment*>(child));
    }
}

// The sun is placed before the environment refresh because the refresh reads sun_light_, which
// place_sun writes. The lamp switch and lamp globals are updated on every call, whatever the flag.
void DayNightCycle::lighting_update(bool environment) {
    const GameDate d = clamp_date(date_);
    const SkyAngles sky = SunPosition::horizontal_paris(d.year, d.month, d.day, current_time_);
    sun_elevation_ = sky.elevation;
    sun_azimuth_ = sky.azimuth;
    const double h = sun_elevation_;
    const double overcast = cover_;
    const double rain_sky = dark_;
    // A relaxed store publishes this one number atomically but orders no other data, so a reader
    // on another thread must not infer from it that other fields are up to date.
    diffuse().store(overcast, std::memory_order_relaxed);
    if (engine::Light3D* sun = sun_.get()) place_sun(*sun, h, sun_azimuth_, overcast);
    // 0 with the sun at or above the horizon, 0.5 at -5 degrees, 1 from -10 down.
    const double night = std::clamp(-h / 10.0, 0.0, 1.0);
    if (environment) {
        // Snapshot of the inputs this refresh is built from. set_underwater_fog overwrites the
        // time with -1, which is no hour of the day.
        env_time_ = current_time_;
        env_wetness_ = wetness_;
        env_weather_[0] = cover_;
        env_weather_[1] = rain_;
        env_weather_[2] = mist_;
        env_weather_[3] = dark_;
        ++env_refreshes_;
        refresh_environment(h, night, overcast, 1.0 - rain_sky);
    }
    const double threshold = LightTables::lights_threshold(overcast, rain_sky);
    const bool on = h < threshold;
    set_street_light_level(LightTables::lamp_level(h, threshold));
    // The signal goes out only when the state flips. The new state is stored first, so a listener
    // that reads street_lights_on() sees the same value it was sent.
    if (on != street_lights_on()) {
        set_street_lights_on(on);
        street_lights_changed_.emit(on);
    }
    set_global("street_lights", static_cast<float>(street_light_level()));
    set_global("shop_lights", static_cast<float>(shop_light_level(h)));
}

// One light node serves as both sun and moon. Its settings are copied, changed and written back,
// so fields not touched here keep their values.
void DayNightCycle::place_sun(engine::Light3D& sun, double h, double azimuth, double overcast) {
    engine::render::LightSettings s = sun.settings();
    glm::dvec3 to_light = SunPosition::world_direction(h, azimuth);
    double energy = LightTables::by_elevation(h, LightTables::SUN_ENERGY);
    glm::dvec3 colour = LightTables::by_elevation(h, SUN_COLOR);
    const bool moon = energy <= 0.0;
    if (moon) {
        // The moon stands opposite the sun at a fixed elevation: a sun azimuth of 270 gives 450,
        // wrapped to 90. The correction below covers negative azimuths, such as -200, which gives
        // -20 and then 340.
        double az = std::fmod(azimuth + 180.0, 360.0);
        if (az < 0.0) az += 360.0;
        to_light = SunPosition::world_direction(MOON_ELEVATION, az);
        // Moonlight starts at a sun elevation of -4 and is full at -10, with half at -7. Between
        // the end of the sun's energy and -4 the result is 0 and the light is hidden.
        energy = MOON_ENERGY * std::clamp((-h - 4.0) / 6.0, 0.0, 1.0);
        colour = MOON_COLOR;
    }
    // Cover and sun_scale_ dim the moon as well as the sun.
    energy *= lerp(1.0, LightTables::OVERCAST_DIRECT, overcast) * sun_scale_;
    s.energy = static_cast<float>(energy);
    s.color = to_float(colour);
    s.visible = energy > 0.001;
    s.specular = static_cast<float>(lerp(1.0, OVERCAST_SUN_SPECULAR, overcast));
    // Full shadows up to a cover of 0.35, half at 0.6, none from 0.85. The same factor lowers the
    // opacity, so shadows have already faded out when the next line switches them off.
    const double shadow_fade = 1.0 - smoothstep(0.35, 0.85, overcast);
    s.shadows = !moon && shadow_fade > 0.01 && GraphicsQuality::sun_shadows(settings_preset());
    // With the sun at 10 degrees or higher and a cover of 0.6 this gives 1.0 * 0.7 * 0.5 = 0.35. A
    // sun at 1 degree or lower starts from 0.6 instead of 1.0.
    s.shadow_opacity =
        static_cast<float>(lerp(0.6, 1.0, smoothstep(1.0, 10.0, h)) * lerp(1.0, 0.5, overcast) * shadow_fade);
    // Kept for refresh_environment, which adds it to the light reflected by wet streets. It is
    // zero while the light is hidden.
    sun_light_ = s.visible ? glm::dvec3(colour) * energy : glm::dvec3(0.0);
    sun.set_settings(s);
    const glm::vec3 dir = glm::normalize(glm::vec3(to_light));
    // The up vector must not be parallel to the view direction. Within about 8 degrees of the
    // vertical, another axis takes over.
    const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0.0f, 0.0f, -1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    sun.set_transform(engine::Transform3D::looking_at(glm::vec3(0.0f), -dir, up));
}

Rain* DayNightCycle::rain() const { return rain_node_.get(); }

void DayNightCycle::feed_rain(double h) {
    // Made once, on the first refresh, for the preset the settings run with.
    if (!rain_node_ && !rain_made_) {
        // Stays true for good, so if rain_node_ is empty later, no second rain node is made and
        // this method just returns.
        rain_made_ = true;
        rain_node_ = engine::ObjectRef<Rain>(emplace_child<Rain>(settings_preset()));
    }
    Rain* rain = rain_node_.get();
    if (!rain) return;
    rain->set_intensity(rain_);
    rain->set_raining(rain_ > RAIN_SHOWN);
    // Recomputed for the present elevation, since lighting_update stores the street lamp level
    // only after the refresh.
    const double lamps = LightTables::lamp_level(h, LightTables::lights_threshold(cover_, dark_));
    rain->set_brightness(2.5 * LightTables::by_elevation(h, LightTables::AMBIENT_ENERGY) + 0.15 * lamps);
}

// Builds the whole environment in one local copy and writes it back once at the end. Later steps
// use earlier results: the fog takes the finished horizon colour, and the street reflection takes
// the ambient light.
void DayNightCycle::refresh_environment(double h, double night, double overcast, double dry) {
    feed_rain(h);
    Season::update(date_, current_time_);
    const double season_day = Season::day_of_year(date_, current_time_);
    set_global("night", static_cast<float>(night));
    set_global("wetness", static_cast<float>(wetness_));
    const auto [home, office] = window_shares(current_time_, is_weekend(date_));
    set_global("home_windows", static_cast<float>(home));
    set_global("office_windows", static_cast<float>(office));
    // Feeding the rain effect comes with the rain itself.
    engine::WorldEnvironment* world = environment_.get();
    // Without an environment node, the rain, the season and the globals set above have still been
    // updated.
    if (!world) return;
    engine::render::EnvironmentSettings env = world->settings();

    // The sky: the clear colours of the hour, then the cover's grey, then the night glow.
    const double sky_factor = Season::sky_blue(season_day);
    glm::dvec3 top = NightAmbiance::sky_color(saturate(LightTables::by_elevation(h, SKY_TOP), sky_factor), h);
    glm::dvec3 horizon =
        NightAmbiance::sky_color(saturate(LightTables::by_elevation(h, SKY_HORIZON), sky_factor), h, true);
    const double day_ambient = LightTables::by_elevation(h, LightTables::AMBIENT_ENERGY);
    // The grey of the cover follows daylight: an ambient energy of 0.2 gives a factor of 0.52. The
    // floor of 0.03 keeps it from turning fully black at night.
    glm::dvec3 grey = glm::dvec3(0.45, 0.47, 0.5) * std::clamp(day_ambient * 2.6, 0.03, 1.0);
    grey = mix3(grey, OVERCAST_SKY * LightTables::overcast_sky_level(h), dry);
    grey = mix3(grey, grey * DUSK_OVERCAST_TINT, LightTables::dusk_overcast(h) * dry);
    // Under full cover a dry sky turns wholly grey, while a dark rain sky keeps 15 percent of the
    // clear colour.
    const double cover_k = overcast * lerp(0.85, 1.0, dry);
    top = mix3(top, grey * lerp(0.9, 1.0, dry), cover_k);
    horizon = mix3(horizon, grey * lerp(1.0, 0.94, dry), cover_k);
    // The night glow comes after the grey mix, otherwise the cover would hide it.
    top = NightAmbiance::cloud_glow(top, h, overcast);
    horizon = NightAmbiance::cloud_glow(horizon, h, overcast, true);

    engine::render::SkySettings& sky = env.sky;
    sky.top_color = to_float(top);
    sky.horizon_color = to_float(horizon);
    sky.ground_horizon_color = to_float(horizon);
    sky.ground_bottom_color = to_float(horizon * 0.7);
    // The larger of the two terms wins, so clouds darken ahead of the night: at -4.5 degrees night
    // is only 0.45, but the dusk term is already 1.
    glm::dvec3 cloud = mix3(glm::dvec3(1.0), DUSK_CLOUD, std::max(night, dusk_cloud_dark(h)));
    cloud = mix3(cloud, grey * lerp(1.4, 1.04, dry), overcast);
    sky.cloud_color = to_float(cloud);
    sky.cloud_opacity = static_cast<float>(lerp(0.97, 1.0, overcast));
    sky.cloud_shade_color = to_float(mix3(mix3(glm::dvec3(0.62, 0.64, 0.7), glm::dvec3(0.5, 0.5, 0.55), night),
                                          mix3(glm::dvec3(0.7, 0.72, 0.75), glm::dvec3(0.86, 0.86, 0.87), dry), overcast));
    sky.cloud_coverage = static_cast<float>(lerp(CLOUD_COVERAGE, lerp(0.97, 0.9, dry), overcast));
    sky.cloud_softness = static_cast<float>(lerp(0.1, lerp(0.35, 0.5, dry), overcast));
    sky.sun_visibility = static_cast<float>(1.0 - overcast);
    const std::string_view preset = settings_preset();
    const bool phone_like = std::find(GraphicsQuality::PHONE_LIKE.begin(), GraphicsQuality::PHONE_LIKE.end(), preset) !=
                            GraphicsQuality::PHONE_LIKE.end();
    sky.cloud_relief = phone_like ? 0.0f : 1.0f;
    SkyClouds::apply(sky, preset);
    // The clouds drift with the published wind, by real time, only while the clock runs.
    const int64_t now_ms = engine::os::Clock::msec_since_launch();
    // A negative cloud_ms_ means there is no earlier refresh to measure from. The timestamp below
    // is renewed even while the clock stands still, so the clouds do not jump when it resumes.
    if (time_speed_ > 0.0 && cloud_ms_ >= 0) {
        const double wind = Wind::strength();
        // A negative strength selects the default direction. The max keeps the drift at the base
        // speed or above: strength 0.5 moves the clouds at 1 times cloud_wind_speed, strength 3 at
        // 3 times.
        const glm::dvec2 direction = wind < 0.0 ? cloud_wind_dir : Wind::direction();
        cloud_drift_ += direction * cloud_wind_speed * std::max(wind, 1.0) * (static_cast<double>(now_ms - cloud_ms_) / 1000.0);
    }
    cloud_ms_ = now_ms;
    // Drift is accumulated as a distance and turned into tiles here: 500 over a tile of 2000 gives
    // an offset of -0.25. The fallback also avoids a division by zero.
    const double tile = sky.cloud_tile > 0.0f ? sky.cloud_tile : CLOUD_TILE;
    sky.cloud_offset = glm::vec2(static_cast<float>(-cloud_drift_.x / tile), static_cast<float>(-cloud_drift_.y / tile));

    // Ambient light and saturation.
    glm::dvec3 ambient = mix3(LightTables::by_elevation(h, AMBIENT_COLOR),
                              mix3(glm::dvec3(0.6, 0.63, 0.68), OVERCAST_AMBIENT, dry), overcast * lerp(0.7, 1.0, dry * (1.0 - night)));
    const double ambient_energy = LightTables::ambient_energy(h, overcast, dry, night);
    ambient = NightAmbiance::ambient_color(ambient, h);
    env.ambient_color = to_float(ambient);
    env.adjustments.enabled = true;
    env.adjustments.saturation =
        static_cast<float>(lerp(SATURATION, OVERCAST_SATURATION, overcast * dry * (1.0 - night)) * Season::saturation(season_day));

    // The light wet streets reflect.
    glm::dvec3 lit = ambient * ambient_energy * ambient_scale_ + sun_light_ * 0.35 +
                     glm::dvec3(1.0, 0.8, 0.55) * 0.08 * street_light_level();
    set_global("street_reflect", to_float(lit));

    // Depth fog, always on, and the volumetric fog.
    const double haze = Season::haze(season_day);
    const glm::dvec3 fog = fog_distances(overcast, dry, mist_, rain_, haze, FurnitureQuality::preset());
    env.fog.enabled = true;
    env.fog.begin = static_cast<float>(fog.x);
    env.fog.end = static_cast<float>(fog.y);
    env.fog.curve = static_cast<float>(fog.z);
    // Under a clear sky the fog has the colour of the horizon, so distant objects blend into the
    // sky. Cover moves it to a grey that never falls below a factor of 0.08.
    env.fog.light_color = to_float(mix3(horizon, glm::dvec3(0.5, 0.52, 0.56) * std::max(day_ambient * 2.4, 0.08), overcast));
    env.fog.light_energy = 1.0f;
    env.fog.density = 1.0f;
    env.fog.sky_affect = static_cast<float>(lerp(0.0, 0.6, overcast));
    // Strongest with a low sun: 0.25 at or below the horizon, 0.125 at 10 degrees, 0 from 20 up,
    // and none under full cover.
    env.fog.sun_scatter = static_cast<float>(0.25 * (1.0 - overcast) * std::clamp(1.0 - h / 20.0, 0.0, 1.0));
    const double volumetric = GraphicsQuality::volumetric_fog_density(preset, h, overcast, rain_);
    env.volumetric_fog.density = static_cast<float>(volumetric);
    env.volumetric_fog.enabled = volumetric > 0.0002;

    env.exposure = static_cast<float>(NightAmbiance::exposure(LightTables::exposure_for(h), h));
    env.ambient_energy = static_cast<float>(ambient_energy * ambient_scale_);
    // The order sets the priority: underwater fog replaces the computed fog, then the overrides
    // are applied last and win over both.
    if (underwater_fog_) env.fog = *underwater_fog_;
    apply_overrides(env);
    world->set_settings(env);
}

// Runs in the order of the list, so the last entry for a repeated name wins. Names were checked by
// apply_env_set before they were stored.
void DayNightCycle::apply_overrides(engine::render::EnvironmentSettings& env) const {
    for (const auto& [name, value] : env_overrides_) {
        const std::string_view n = name;
        if (n.substr(0, 4) == "sky.") {
            EnvironmentNames::set_sky(env.sky, n.substr(4), value);
        } else {
            EnvironmentNames::set_environment(env, n, value);
        }
    }
}

// A pointer starts or changes the underwater fog, null ends it. The settings are copied, so the
// caller need not keep them, and the change shows at once without waiting for a refresh.
bool DayNightCycle::set_underwater_fog(const engine::render::FogSettings* fog) {
    engine::WorldEnvironment* world = environment_.get();
    if (!fog) {
        if (world && underwater_saved_) {
            engine::render::EnvironmentSettings env = world->settings();
            env.fog = *underwater_saved_;
            world->set_settings(env);
        }
        underwater_saved_.reset();
        underwater_fog_.reset();
        // The restored fog dates from the moment of diving, so the recorded refresh time is
        // invalidated as well.
        env_time_ = -1.0;
        return true;
    }
    underwater_fog_ = *fog;
    if (world) {
        engine::render::EnvironmentSettings env = world->settings();
        // Saved only on the first call. A second underwater fog would otherwise be stored as the
        // one to restore on surfacing.
        if (!underwater_saved_) underwater_saved_ = env.fog;
        env.fog = *fog;
        world->set_settings(env);
    }
    return true;
}

// Reads a list such as "sun_scale=0.5;sky.name=1". Each item stands alone: a rejected one is
// skipped and the rest still apply.
void DayNightCycle::apply_env_set(std::string_view list) {
    while (!list.empty()) {
        const size_t semi = list.find(';');
        const std::string_view item = list.substr(0, semi);
        list = semi == std::string_view::npos ? std::string_view() : list.substr(semi + 1);
        if (item.empty()) continue;
        const size_t eq = item.find('=');
        // Items without exactly one equals sign are skipped without a warning.
        if (eq == std::string_view::npos || item.find('=', eq + 1) != std::string_view::npos) continue;
        const std::string_view name = item.substr(0, eq);
        const std::string_view text = item.substr(eq + 1);
        const std::optional<EnvValue> value = EnvironmentNames::parse_value(text);
        const auto unreadable = [&] {
            engine::log::warning("--env-set", "valeur illisible " + std::string(item) + " (sans espaces : Color(1,0.9,0.8))");
        };
        const auto unknown = [&] { engine::log::warning("--env-set", "réglage inconnu " + std::string(name)); };
        // These two scales are stored here and take effect when the light and the environment are
        // next computed. They need a single number, and its range is not limited.
        if (name == "sun_scale" || name == "ambient_scale") {
            if (!value || value->count != 1) {
                unreadable();
                continue;
            }
            (name == "sun_scale" ? sun_scale_ : ambient_scale_) = value->v.x;
        } else if (name.substr(0, 7) == "global.") {
            const std::string_view global = name.substr(7);
            if (!EnvironmentNames::is_global(global)) {
                unknown();
                continue;
            }
            const std::optional<engine::render::ShaderValue> shader_value =
                value ? EnvironmentNames::global_value(global, *value) : std::nullopt;
            if (!shader_value) {
                unreadable();
                continue;
            }
            // Sent at once and not remembered, so a global that lighting_update or the refresh
            // also writes keeps this value only until then.
            set_global(global, *shader_value);
        } else {
            const bool sky = name.substr(0, 4) == "sky.";
            const std::string_view setting = sky ? name.substr(4) : name;
            // The name is checked before the value, so a misspelt setting is reported as unknown
            // rather than as unreadable.
            if (sky ? !EnvironmentNames::is_sky(setting) : !EnvironmentNames::is_environment(setting)) {
                unknown();
                continue;
            }
            if (!value || !(sky ? EnvironmentNames::fits_sky(setting, *value) : EnvironmentNames::fits_environment(setting, *value))) {
                unreadable();
                continue;
            }
            // Stored with its "sky." prefix, which apply_overrides uses to pick the target, and
            // applied from the next refresh on. The name is copied because the list is only
            // borrowed.
            env_overrides_.emplace_back(std::string(name), *value);
        }
        // Reached only by accepted settings, since each rejection above continues with the next
        // item.
        engine::log::report("REGLAGE " + std::string(name) + " = " + std::string(text));
    }
}

}  // namespace game
