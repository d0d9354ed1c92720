/*
 * Plays the steps of the plan in order on one bench, collects the measures under each step's name,
 * then judges them together. check() needs nothing but that list, so it can be called on any
 * finished plan. Failures are gathered as text rather than stopping at the first.
 */
#include "src/vehicles/scenarios/drive_bench_run.h"

#include <cmath>

#include "src/vehicles/scenarios/drive_bench.h"
#include "src/vehicles/scenarios/drive_plan.h"

namespace game {

namespace {

double real_of(const DriveMeasures& m, const std::string& key) {
    const auto it = m.find(key);
    // NaN stands for a missing key or a value that is not a double; every ordered comparison with
    // it is false.
    if (it == m.end()) return NAN;
    const double* d = std::get_if<double>(&it->second);
    return d ? *d : NAN;
}

bool flag_of(const DriveMeasures& m, const std::string& key) {
    const auto it = m.find(key);
    const bool* b = it == m.end() ? nullptr : std::get_if<bool>(&it->second);
    return b && *b;
}

// The pointer leads into `done` and holds only while that vector is left unchanged.
const DriveMeasures* find(const std::vector<std::pair<std::string, DriveMeasures>>& done, const std::string& name) {
    for (const auto& [n, m] : done) {
        if (n == name) return &m;
    }
    return nullptr;
}

}  // namespace

DriveBenchRun::DriveBenchRun(std::string kind, glm::vec3 origin, Report report)
    : Node("DriveBenchRun"), kind_(std::move(kind)), origin_(origin), report_(std::move(report)) {}

engine::Task<std::vector<std::string>> DriveBenchRun::run_plan() {
    auto* bench = emplace_child<DriveBench>(kind_);
    bench->set_position(origin_);
    std::vector<std::pair<std::string, DriveMeasures>> done;
    for (const DriveStep& step : DrivePlan::steps()) {
        DriveMeasures m = co_await step.run(*bench);
        // The report must come before the move below, which takes the contents of `m`.
        if (report_) report_(step.name, m);
        done.emplace_back(step.name, std::move(m));
    }
    bench->release();
    co_return check(done);
}

std::vector<std::string> DriveBenchRun::check(const std::vector<std::pair<std::string, DriveMeasures>>& done) {
    std::vector<std::string> failed;
    const DriveMeasures none;
    const auto step = [&](const char* name) -> const DriveMeasures& {
        const DriveMeasures* m = find(done, name);
        // A missing step is recorded, then read as an empty set so the later rules can still run.
        // Without "acceleration", two failures appear: the absent step and the 0 to 100 rule.
        if (!m) failed.push_back(std::string("étape absente : ") + name);
        return m ? *m : none;
    };
    const double t100 = real_of(step("acceleration"), "t_0_100");
    // Written as a negated range so that NaN fails too; `t100 <= 0 || t100 >= 20` would let it
    // through.
    if (!(t100 > 0 && t100 < 20)) failed.push_back("0 à 100 km/h jamais atteint");
    for (const char* circle : {"cercle_20", "cercle_50", "cercle_90"}) {
        if (flag_of(step(circle), "renversee")) failed.push_back(std::string("renversée sur ") + circle);
    }
    // Pulling out of a kerbside place at walking pace: the car climbs the kerb or glances off
    // the parked car; it never stands still with the accelerator down.
    for (const char* slow : {"bordure_biais_10", "garee_biais_8"}) {
        if (real_of(step(slow), "immobile_gaz") > MAX_STILL) failed.push_back(std::string("arrêtée pied au plancher sur ") + slow);
    }
    const double d50 = real_of(step("freinage_50"), "distance");
    const double d100 = real_of(step("freinage_100"), "distance");
    // Distances of 12 m and 45 m pass; equal ones, a zero at 50 or a NaN in either fail.
    if (!(d50 > 0 && d100 > d50)) failed.push_back("distances de freinage dans le désordre");
    for (const auto& [name, m] : done) {
        for (const auto& [key, value] : m) {
            // Covers the doubles of every step, including those with no rule above, so a stored
            // NaN can be reported twice.
            if (const double* d = std::get_if<double>(&value); d && !std::isfinite(*d)) {
                failed.push_back(name + " : " + key + " n'est pas un nombre");
            }
        }
    }
    return failed;
}

}  // namespace game
