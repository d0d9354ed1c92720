/*
 * Each fake answers reads straight from public fields and silently, while a restoring call first
 * appends a line such as "Rides.from_save" to the journal and then overwrites the field. A test
 * can therefore fill the fields, take a snapshot without touching the journal, load, and compare
 * both the values and the order of the lines. FakePlayer and FakeCar are linked: getting in or out
 * of a car goes through set_driver, so one call on the player may add two lines. The journal is
 * held by reference and has to outlive the fakes that write to it.
 */
#pragma once
// Stand-ins for the nodes that take part in a save: they keep a state to give and take back,
// and write every call they receive into one shared journal, so that tests can see the order.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/scene3d/node3d.h"
#include "src/player/contracts/player_character.h"
#include "src/profiles/contracts/save_section.h"
#include "src/systems/contracts/world_clock.h"
#include "src/vehicles/contracts/drivable_car.h"

namespace game {

using Journal = std::vector<std::string>;

// A section owner of any group ("rides", "missions", "key_help", "cab").
class FakeSection : public engine::Node, public SaveSection, public WorldJumpListener {
public:
    // The name given here is also the prefix of the journal lines, so two sections with one name
    // could not be told apart in an expected order.
    FakeSection(std::string name, Journal& journal, engine::io::Json state)
        : engine::Node(std::move(name)), journal(journal), state(std::move(state)) {}
    [[nodiscard]] engine::io::Json to_save() const override { return state; }
    // Replaces the state as a whole, with no merge and no check, so a test reads back exactly what
    // the loader handed over.
    void from_save(const engine::io::Json& d) override {
        journal.push_back(name() + ".from_save");
        state = d;
    }
    // Changes nothing but the journal. FakeHome has no such method, so a jump can show up only for
    // sections of this type.
    void on_world_jump() override { journal.push_back(name() + ".on_world_jump"); }

    Journal& journal;
    engine::io::Json state;
};

// Separate from FakeSection because the home must also be able to say where the player should be
// saved.
class FakeHome : public engine::Node, public HomeSaveSection {
public:
    FakeHome(Journal& journal, engine::io::Json state) : engine::Node("Home"), journal(journal), state(std::move(state)) {}
    [[nodiscard]] engine::io::Json to_save() const override { return state; }
    void from_save(const engine::io::Json& d) override {
        journal.push_back("Home.from_save");
        state = d;
    }
    // An empty optional means the player is not at home. With a value, the snapshot tests expect
    // this place instead of the player's own position.
    [[nodiscard]] std::optional<glm::dvec3> save_position() const override { return door; }

    Journal& journal;
    engine::io::Json state;
    std::optional<glm::dvec3> door;  // set while the player is inside
};

// The setters log with the prefix "clock." although the node is called "DayNight"; expected
// journals must use the former.
class FakeClock : public engine::Node, public WorldClock {
public:
    explicit FakeClock(Journal& journal) : engine::Node("DayNight"), journal(journal) {}
    [[nodiscard]] GameDate date() const override { return day; }
    [[nodiscard]] double current_time() const override { return hour; }
    [[nodiscard]] double time_speed() const override { return speed; }
    [[nodiscard]] std::string weather() const override { return sky; }
    [[nodiscard]] engine::io::Json weather_save() const override { return weather_state; }
    // Reads three integers, so "2026-09-14" gives year 2026, month 9, day 14, while "2026-06"
    // yields two and falls back to a default GameDate. Ranges are not checked. The copy into a
    // std::string is needed because sscanf wants a terminated text and a string_view does not
    // promise one.
    [[nodiscard]] GameDate parse_date(std::string_view text) const override {
        GameDate d;
        if (std::sscanf(std::string(text).c_str(), "%d-%d-%d", &d.year, &d.month, &d.day) != 3) return GameDate{};
        return d;
    }
    void set_date(GameDate d) override {
        journal.push_back("clock.set_date");
        day = d;
    }
    // Stores the value unclamped, so a limit seen in a test, such as 5000 coming back as 3600, was
    // applied by the loader.
    void set_time_speed(double s) override {
        journal.push_back("clock.set_time_speed");
        speed = s;
    }
    void set_weather(std::string_view kind) override {
        journal.push_back("clock.set_weather");
        sky = kind;
    }
    // Reports success for whatever it is given.
    bool weather_restore(const engine::io::Json& d) override {
        journal.push_back("clock.weather_restore");
        weather_state = d;
        return true;
    }
    void set_time(double h) override {
        journal.push_back("clock.set_time");
        hour = h;
    }

    Journal& journal;
    GameDate day;
    double hour = 12.0;
    double speed = 60.0;
    std::string sky = "clear";
    // Starts as an empty object rather than null, so a snapshot of an untouched clock still has an
    // object to write.
    engine::io::Json weather_state = engine::io::Json::object();
};

// A drivable car: its place is its transform.
class FakeCar : public engine::Node3D, public DrivableCar {
public:
    FakeCar(std::string name, Journal& journal) : engine::Node3D(std::move(name)), journal(journal) {}
    [[nodiscard]] bool is_occupied() const override { return occupied; }
    // Only whether the pointer is null matters; the driver itself is not kept. The suffix "(none)"
    // lets a journal tell a release from a take-over.
    void set_driver(engine::Node3D* driver) override {
        journal.push_back(name() + (driver ? ".set_driver" : ".set_driver(none)"));
        occupied = driver != nullptr;
    }
    void place_at(glm::dvec3 p, double yaw) override {
        journal.push_back(name() + ".place_at");
        put(p, yaw);
    }

    // Lets a test position the car without adding a journal line, which place_at does. The
    // transform holds floats, so positions and yaw read back with float precision and need a
    // tolerance.
    void put(glm::dvec3 p, double yaw) {
        set_global_transform({engine::Transform3D::yaw_basis(static_cast<float>(yaw)), glm::vec3(p)});
    }
    [[nodiscard]] glm::dvec3 origin() const { return glm::dvec3(global_position()); }
    [[nodiscard]] double yaw() const { return global_transform().yaw(); }

    Journal& journal;
    bool occupied = false;
};

// The player as the save sees it, writing each operation into the journal.
class FakePlayer : public engine::Node3D, public PlayerCharacter {
public:
    explicit FakePlayer(Journal& journal) : engine::Node3D("Player"), journal(journal) {}
    // Comes from the field, not from the node's transform, so the doubles set by a test stay
    // exact.
    [[nodiscard]] glm::dvec3 world_origin() const override { return origin; }
    [[nodiscard]] double world_yaw() const override { return yaw; }
    // Derived from the car pointer, so there is no second flag to keep in step with it.
    [[nodiscard]] bool is_driving() const override { return car != nullptr; }
    [[nodiscard]] engine::Node3D* current_vehicle() const override { return car; }
    [[nodiscard]] engine::Node3D* riding_tram() const override { return tram; }
    void leave_tram() override {
        journal.push_back("player.leave_tram");
        tram = nullptr;
    }
    // Logs even when the player is on foot. The cast of a null car gives null, so no set_driver
    // line follows then. The car must be released before the pointer is cleared, or it would stay
    // occupied.
    void exit_vehicle() override {
        journal.push_back("player.exit_vehicle");
        if (auto* drivable = dynamic_cast<DrivableCar*>(car)) drivable->set_driver(nullptr);
        car = nullptr;
    }
    // The origin is copied once on entry and does not follow the car if it moves later.
    void enter_vehicle(engine::Node3D& vehicle) override {
        journal.push_back("player.enter_vehicle");
        car = &vehicle;
        if (auto* drivable = dynamic_cast<DrivableCar*>(car)) drivable->set_driver(this);
        origin = glm::dvec3(vehicle.global_position());
    }
    // Here y is the yaw, not a height; the height is p.y.
    void place_at(glm::dvec3 p, double y) override {
        journal.push_back("player.place_at");
        origin = p;
        yaw = y;
    }

    Journal& journal;
    glm::dvec3 origin{0.0};
    double yaw = 0.0;
    // Not owned; null means on foot.
    engine::Node3D* car = nullptr;
    engine::Node3D* tram = nullptr;
};

}  // namespace game
