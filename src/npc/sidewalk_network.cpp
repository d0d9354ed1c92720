/*
 * Stores walking polylines by owner in one process-wide registry and answers spatial queries on
 * them. A registration drops the owner's old records, keys the widths by first point, then puts
 * each line in `flat` and in the grid cells its samples fall in. The queries around a point go
 * through `for_each_near`, which visits cells, and test real distances where they need them. Spots
 * and continuations are handed out through `flat`, so a line's `at` must stay its index there.
 */
#include "src/npc/sidewalk_network.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/log.h"
#include "engine/jobs/main_thread.h"
#include "src/npc/npc_keep_clear.h"

namespace game {

namespace {

using Line = SidewalkLine;

// A first point as a width key: the exact point, -0 taken as 0.
struct PointKey {
    glm::vec3 p;
    bool operator==(const PointKey& o) const { return p.x == o.p.x && p.y == o.p.y && p.z == o.p.z; }
};

struct PointKeyHash {
    size_t operator()(const PointKey& k) const {
        uint64_t h = 0xcbf29ce484222325ULL;
        // Equality takes -0 and 0 as the same point though their bits differ, so both must be
        // hashed from the same bits; otherwise equal keys could land in different buckets and a
        // width would not be found.
        for (const float v : {k.p.x, k.p.y, k.p.z}) h = engine::mix_seed(h, std::bit_cast<uint32_t>(v == 0.0f ? 0.0f : v));
        return static_cast<size_t>(h);
    }
};

struct Width {
    float width = 0.0f;
    int entries = 0;   // owners' lines that entered this key: erased with the last
};

struct Owner {
    std::vector<std::shared_ptr<Line>> records;
    std::vector<glm::vec3> width_keys;
    bool registered = false;   // holds a non-empty registration
};

struct Registry {
    std::unordered_map<int, Owner> owners;
    std::vector<std::shared_ptr<Line>> flat;
    std::unordered_map<int64_t, std::vector<Line*>> grid;
    std::unordered_map<PointKey, Width, PointKeyHash> widths;
    int next_id = 0;
    int positive_owners = 0;
    uint32_t stamp = 0;
    // Scratch of the queries, kept so that they do not allocate once warm.
    std::vector<Line*> near;
    std::vector<float> sums;
    std::vector<std::pair<Line*, bool>> joins;
    std::vector<std::pair<Line*, bool>> crossings;
};

Registry& registry() {
    static Registry r;
    return r;
}

// Floor, not a plain cast, which rounds towards zero: x = -10 gives cell -1, where a cast would
// put it in cell 0 together with x = 10.
int cell_of(float v) { return static_cast<int>(std::floor(v / SidewalkNetwork::CELL)); }

// cx fills the upper 32 bits and cz the lower ones. The step through uint32_t keeps a negative cz
// from spreading its sign over cx: cell (1, -1) gives 0x00000001FFFFFFFF.
int64_t cell_key(int cx, int cz) {
    return (static_cast<int64_t>(cx) << 32) ^ static_cast<int64_t>(static_cast<uint32_t>(cz));
}

float planar(glm::vec3 a, glm::vec3 b) { return std::hypot(b.x - a.x, b.z - a.z); }

// The registry holds no lock: producers off the main thread hand their lines over first.
bool on_main_thread(const char* what) {
    engine::jobs::claim_main_thread_if_unset();
    if (engine::jobs::is_main_thread()) return true;
    engine::log::warning("SidewalkNetwork", std::string(what) + " refusé hors du fil principal");
    return false;
}

// Calls `fn(line)` once for every line filed in the cells around `center`.
template <typename Fn>
void for_each_near(glm::vec3 center, float radius, Fn&& fn) {
    Registry& r = registry();
    if (r.grid.empty()) return;
    // A line filed in several cells is met several times; the stamp marks it as seen for this
    // pass. `fn` must not start another pass, whose new stamp would make this one report lines
    // again, nor change the lists being walked.
    const uint32_t stamp = ++r.stamp;
    const int x0 = cell_of(center.x - radius), x1 = cell_of(center.x + radius);
    const int z0 = cell_of(center.z - radius), z1 = cell_of(center.z + radius);
    for (int cx = x0; cx <= x1; ++cx) {
        for (int cz = z0; cz <= z1; ++cz) {
            const auto it = r.grid.find(cell_key(cx, cz));
            if (it == r.grid.end()) continue;
            for (Line* line : it->second) {
                if (line->seen == stamp) continue;
                line->seen = stamp;
                fn(*line);
            }
        }
    }
}

void add_width_key(Registry& r, Owner& o, glm::vec3 key, float width) {
    Width& w = r.widths[PointKey{key}];
    // Lines that start at the same point share one entry: the width written last serves them all,
    // and the count keeps it until the last of them is withdrawn.
    w.width = width;
    ++w.entries;
    o.width_keys.push_back(key);
}

void erase_width_keys(Registry& r, Owner& o) {
    for (const glm::vec3 key : o.width_keys) {
        const auto it = r.widths.find(PointKey{key});
        if (it != r.widths.end() && --it->second.entries <= 0) r.widths.erase(it);
    }
    o.width_keys.clear();
}

void file_line(Registry& r, Line& line) {
    std::unordered_set<int64_t> filed;
    for (size_t i = 0; i + 1 < line.pts.size(); ++i) {
        const glm::vec3 a = line.pts[i], b = line.pts[i + 1];
        const auto near = [](glm::vec3 p) { return std::abs(p.x) <= SidewalkNetwork::MAX_REACH && std::abs(p.z) <= SidewalkNetwork::MAX_REACH; };
        if (!near(a) || !near(b)) continue;  // NaN too
        // At least one step, so a segment of no length is still filed. A 60 m segment takes 3
        // steps and is sampled at 0, 20, 40 and 60 m; sampling both ends lets `continuation` find
        // a line by its ends.
        const int n = std::max(1, static_cast<int>(std::ceil(planar(a, b) / SidewalkNetwork::SAMPLE_STEP)));
        for (int k = 0; k <= n; ++k) {
            const glm::vec3 q = a + (b - a) * (static_cast<float>(k) / static_cast<float>(n));
            const int64_t key = cell_key(cell_of(q.x), cell_of(q.z));
            // Filed once per cell, however many of its samples fall there.
            if (!filed.insert(key).second) continue;
            line.cells.push_back(key);
            r.grid[key].push_back(&line);
        }
    }
}

void remove_records(Registry& r, Owner& o) {
    for (const std::shared_ptr<Line>& record : o.records) {
        for (const int64_t key : record->cells) {
            const auto it = r.grid.find(key);
            if (it == r.grid.end()) continue;
            std::vector<Line*>& list = it->second;
            // A line is in a cell's list once, so the first match ends the search. The last entry
            // fills the gap, which changes the order within the cell.
            for (size_t i = list.size(); i-- > 0;) {
                if (list[i]->id != record->id) continue;
                list[i] = list.back();
                list.pop_back();
                break;
            }
            if (list.empty()) r.grid.erase(it);
        }
        // The last line takes the freed place and learns its new index: removing A from [A, B, C]
        // leaves [C, B] with C's `at` set to 0. `spot_on` and `continuation` rely on that index.
        const auto at = static_cast<size_t>(record->at);
        if (at < r.flat.size() && r.flat[at] == record) {
            r.flat[at] = r.flat.back();
            r.flat[at]->at = static_cast<int>(at);
            r.flat.pop_back();
        }
    }
    o.records.clear();
}

SidewalkSpot spot_on(const Line& line, int index, glm::vec3 point) {
    Registry& r = registry();
    SidewalkSpot s;
    s.line = r.flat[static_cast<size_t>(line.at)];
    s.index = index;
    s.point = point;
    // An unknown width is -1 and so counts as not open.
    s.open = SidewalkNetwork::width_of(line.pts) >= SidewalkNetwork::OPEN_WIDTH;
    return s;
}

}  // namespace

void SidewalkNetwork::register_lines(int owner_id, std::vector<std::vector<glm::vec3>> lines, std::span<const float> widths) {
    if (!on_main_thread("enregistrement")) return;
    Registry& r = registry();
    Owner& o = r.owners[owner_id];
    remove_records(r, o);
    erase_width_keys(r, o);
    // The widths are keyed here because the loop below moves the points out of `lines`. When the
    // counts differ, no width is kept but the lines are still registered.
    if (widths.size() == lines.size() && !lines.empty()) {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (!lines[i].empty()) add_width_key(r, o, lines[i].front(), widths[i]);
        }
    }
    if (lines.empty()) {
        if (o.registered && owner_id > 0) --r.positive_owners;
        r.owners.erase(owner_id);
        return;
    }
    // Counted on the owner's first registration only: replacing a tile's lines leaves the count as
    // it was.
    if (!o.registered && owner_id > 0) ++r.positive_owners;
    o.registered = true;
    for (std::vector<glm::vec3>& pts : lines) {
        if (pts.size() < 2) continue;
        auto line = std::make_shared<Line>();
        // Measured before the points are moved away.
        line->len = length_of(pts);
        line->pts = std::move(pts);
        line->id = r.next_id++;
        line->at = static_cast<int>(r.flat.size());
        r.flat.push_back(line);
        file_line(r, *line);
        o.records.push_back(std::move(line));
    }
}

void SidewalkNetwork::unregister(int owner_id) {
    if (!on_main_thread("retrait")) return;
    Registry& r = registry();
    const auto it = r.owners.find(owner_id);
    if (it == r.owners.end()) return;
    erase_width_keys(r, it->second);
    remove_records(r, it->second);
    if (it->second.registered && owner_id > 0) --r.positive_owners;
    r.owners.erase(it);
}

void SidewalkNetwork::clear() {
    if (!on_main_thread("effacement")) return;
    Registry& r = registry();
    r.owners.clear();
    r.flat.clear();
    r.grid.clear();
    r.widths.clear();
    r.positive_owners = 0;
}

int SidewalkNetwork::owner_count() { return registry().positive_owners; }

float SidewalkNetwork::width_of(std::span<const glm::vec3> pts) {
    if (pts.empty()) return -1.0f;
    const Registry& r = registry();
    // The match is on exact coordinates, so a route must carry the line's first point unchanged.
    const auto it = r.widths.find(PointKey{pts.front()});
    return it == r.widths.end() ? -1.0f : it->second.width;
}

std::vector<std::shared_ptr<const SidewalkLine>> SidewalkNetwork::lines() {
    const Registry& r = registry();
    return {r.flat.begin(), r.flat.end()};
}

bool SidewalkNetwork::is_empty() { return registry().flat.empty(); }

std::vector<const SidewalkLine*> SidewalkNetwork::lines_near(glm::vec3 center, float radius) {
    std::vector<const SidewalkLine*> out;
    for_each_near(center, radius, [&](const Line& line) { out.push_back(&line); });
    return out;
}

float SidewalkNetwork::length_of(std::span<const glm::vec3> pts) {
    float total = 0.0f;
    for (size_t i = 0; i + 1 < pts.size(); ++i) total += planar(pts[i], pts[i + 1]);
    return total;
}

SidewalkSpot SidewalkNetwork::random_point(engine::Rng& rng, glm::vec3 center, float r_min, float r_max, int tries) {
    Registry& r = registry();
    r.near.clear();
    r.sums.clear();
    float total = 0.0f;
    for_each_near(center, r_max, [&](Line& line) {
        // A running sum: lines of 10, 0.2 and 30 m give 10, 10.5 and 40.5, so a draw of 10.3 falls
        // on the second. The least weight keeps very short lines drawable.
        total += std::max(line.len, MIN_WEIGHT);
        r.near.push_back(&line);
        r.sums.push_back(total);
    });
    if (r.near.empty()) return {};
    for (int attempt = 0; attempt < tries; ++attempt) {
        const float u = static_cast<float>(rng.next_double()) * total;
        const auto it = std::lower_bound(r.sums.begin(), r.sums.end(), u);
        const Line& line = *r.near[it == r.sums.end() ? r.near.size() - 1 : static_cast<size_t>(it - r.sums.begin())];
        // An indexed line has at least two points, so the divisor is never 0.
        const int index = static_cast<int>(rng.next_u32() % static_cast<uint32_t>(line.pts.size() - 1));
        const float t = static_cast<float>(rng.next_double());
        const glm::vec3 a = line.pts[static_cast<size_t>(index)], b = line.pts[static_cast<size_t>(index) + 1];
        const glm::vec3 p = a + (b - a) * t;
        const float d = planar(p, center);
        // The cells reach beyond the ring and a long line can run out of it, so the drawn point
        // itself is tested and a miss costs one try.
        if (d >= r_min && d <= r_max) return spot_on(line, index, p);
    }
    return {};
}

SidewalkSpot SidewalkNetwork::nearest(glm::vec3 p, float max_dist) {
    const Line* best = nullptr;
    int best_index = 0;
    glm::vec3 best_point(0.0f);
    float best_d = max_dist;
    for_each_near(p, max_dist, [&](const Line& line) {
        for (size_t i = 0; i + 1 < line.pts.size(); ++i) {
            const glm::vec3 a = line.pts[i], b = line.pts[i + 1];
            const float abx = b.x - a.x, abz = b.z - a.z;
            // The projection uses x and z only and is clamped to the segment. The floor under the
            // divisor makes a segment of no length give t = 0, its first point, instead of 0/0.
            const float t = std::clamp(((p.x - a.x) * abx + (p.z - a.z) * abz) / std::max(abx * abx + abz * abz, 0.000001f), 0.0f, 1.0f);
            const glm::vec3 q = a + (b - a) * t;
            const float d = planar(p, q);
            if (d < best_d) {
                best_d = d;
                best = &line;
                best_index = static_cast<int>(i);
                best_point = q;
            }
        }
    });
    return best ? spot_on(*best, best_index, best_point) : SidewalkSpot{};
}

SidewalkContinuation SidewalkNetwork::continuation(engine::Rng& rng, std::span<const glm::vec3> from, glm::vec3 end) {
    Registry& r = registry();
    r.joins.clear();
    r.crossings.clear();
    for_each_near(end, CROSS, [&](Line& line) {
        // The walker's own line is recognised by its points; another line with the very same
        // points is passed over as well.
        if (std::equal(line.pts.begin(), line.pts.end(), from.begin(), from.end())) return;
        for (const bool forward : {true, false}) {
            const float d = planar(forward ? line.pts.front() : line.pts.back(), end);
            // An end 1 m away is a join; one 10 m away is a crossing if its line is longer than 6
            // m. Both ends are tested, so one line can be listed twice; `forward` means it is
            // entered at its first point.
            if (d < JOIN) r.joins.emplace_back(&line, forward);
            else if (d < CROSS && line.len > CROSS_MIN_LENGTH) r.crossings.emplace_back(&line, forward);
        }
    });
    // Some lines end on a tram's rails: a pedestrian street laid on its axis where the tram runs,
    // a sidewalk whose road leaves the tram's platform out of its width. Waiting there would
    // stand the walker in the tram's way.
    if (!r.crossings.empty() && NpcKeepClear::blocked(end, TRACK_CLEAR)) r.crossings.clear();
    const auto answer = [&](const std::vector<std::pair<Line*, bool>>& from_list, bool crossing) {
        const auto& [line, forward] = from_list[rng.next_u32() % static_cast<uint32_t>(from_list.size())];
        return SidewalkContinuation{r.flat[static_cast<size_t>(line->at)], forward, crossing};
    };
    // With both kinds at hand, a draw below 0.7 takes a join. That number is drawn only in this
    // case.
    if (!r.joins.empty() && (r.crossings.empty() || rng.next_double() < JOIN_SHARE)) return answer(r.joins, false);
    if (!r.crossings.empty()) return answer(r.crossings, true);
    return {};
}

}  // namespace game
