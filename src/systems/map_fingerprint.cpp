/*
 * Walks the nodes below each tile and records them as text keyed by path, with class, transform,
 * visibility and digests of mesh or shape data as the value. The keys live in an ordered map,
 * which gives the output a stable order from one run to the next. The same lines serve for the
 * file and for a summary with their count and md5. A coroutine lets a caller wait, within a time
 * limit, for the map to settle before taking the fingerprint.
 */
#include "src/systems/map_fingerprint.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <algorithm>
#include <cctype>
#include <typeinfo>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/atomic_file.h"
#include "engine/io/hashing.h"
#include "engine/map/map_streamer.h"
#include "engine/os/clock.h"
#include "engine/os/user_args.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "src/systems/contracts/map_node.h"
#include "src/systems/tile_chunks.h"

namespace game {

namespace {

// Six significant digits: 12.3456789 is written 12.3457, so smaller differences do not show.
// Changing the format changes every line that holds a transform.
std::string number(double v) { return engine::format("%.6g", v); }

// The three basis vectors come first, then the origin.
std::string transform_text(const engine::Transform3D& t) {
    std::string out = "[";
    for (int c = 0; c < 3; ++c) {
        out += "(" + number(t.basis[c].x) + ", " + number(t.basis[c].y) + ", " + number(t.basis[c].z) + "), ";
    }
    return out + "(" + number(t.origin.x) + ", " + number(t.origin.y) + ", " + number(t.origin.z) + ")]";
}

// Meshes and hulls are digested from the raw bytes of their arrays, so a change of vertex order
// shows as well as a change of value. Other kinds are digested from their printed dimensions; the
// kind enters as its enum number, so renumbering the enum changes the result.
std::string shape_text(const engine::physics::Shape& s) {
    using K = engine::physics::ShapeKind;
    switch (s.kind) {
        case K::triangle_mesh:
            if (!s.mesh) return "0";
            return std::to_string(engine::digest32(s.mesh->vertices.data(), s.mesh->vertices.size() * sizeof(glm::vec3)) ^
                                  engine::digest32(s.mesh->indices.data(), s.mesh->indices.size() * sizeof(uint32_t)));
        case K::convex_hull:
            return std::to_string(engine::digest32(s.points.data(), s.points.size() * sizeof(glm::vec3)));
        default: {
            const std::string form = engine::format("%d %g %g %g %g %g", static_cast<int>(s.kind), s.half_extents.x,
                                                    s.half_extents.y, s.half_extents.z, s.radius, s.height);
            return std::to_string(engine::digest32(form.data(), form.size()));
        }
    }
}

// Each part is added only when the node's type has it: a plain node gives just its class in
// brackets. A mesh instance adds one group of counts and digests per surface, in surface order.
std::string describe(const engine::Node& n) {
    std::string d = "[" + MapFingerprint::class_name(n);
    if (const auto* n3 = dynamic_cast<const engine::Node3D*>(&n)) {
        d += ", " + transform_text(n3->transform()) + ", " + (n3->is_visible() ? "true" : "false");
    }
    if (const auto* mi = dynamic_cast<const engine::MeshInstance3D*>(&n); mi && mi->mesh()) {
        for (const engine::SurfaceDigest& s : mi->mesh()->digests()) {
            d += engine::format(", [%u, %u, %u, %u, %u, %u, %u]", s.vertex_count, s.index_count, s.positions, s.indices,
                                s.normals, s.uvs, s.colors);
        }
    } else if (const auto* cs = dynamic_cast<const engine::CollisionShape3D*>(&n)) {
        d += ", " + shape_text(cs->shape());
    }
    return d + "]";
}

// The cast matters for bytes above 127, as in accented names: a negative char passed to isalnum is
// undefined.
bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// "@MeshInstance3D@42" and the like become "MeshInstance3D".
std::string reduce_auto_names(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    for (size_t i = 0; i < path.size();) {
        if (path[i] == '@') {
            size_t word_end = i + 1;
            while (word_end < path.size() && is_word_char(path[word_end])) ++word_end;
            size_t digits_end = word_end + 1;
            while (digits_end < path.size() && is_digit(path[digits_end])) ++digits_end;
            // Needs a word, a second '@' and at least one digit. In "@MeshInstance3D@42", word_end
            // is 15 and digits_end 18, so the 14 characters between the signs are kept and reading
            // resumes at 18. "@Node" or "@@42" does not match and is copied character by
            // character.
            if (word_end > i + 1 && word_end < path.size() && path[word_end] == '@' && digits_end > word_end + 1) {
                out.append(path, i + 1, word_end - i - 1);
                i = digits_end;
                continue;
            }
        }
        out += path[i++];
    }
    return out;
}

// A whole segment "Skater" followed by digits, anywhere in the path.
bool is_skater_path(const std::string& path) {
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view segment(path.data() + start, end - start);
        // "Skater12" matches; "Skater" alone and "Skater1b" do not.
        if (segment.size() > 6 && segment.substr(0, 6) == "Skater" &&
            std::all_of(segment.begin() + 6, segment.end(), is_digit)) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

void visit(const engine::Node& n, const std::string& prefix, MapFingerprint::Lines& out) {
    for (const auto& c : n.get_children()) {
        // The continue also leaves out everything below a node about to be deleted.
        if (c->is_queued_for_deletion()) continue;
        const std::string path = prefix.empty() ? c->name() : prefix + "/" + c->name();
        const std::string key = reduce_auto_names(path);
        // The test looks at the whole path, so nodes below a skater are also reduced to their
        // class: where they stand and what they look like do not enter the comparison.
        out[key] = is_skater_path(path) ? MapFingerprint::class_name(*c) : describe(*c);
        visit(*c, path, out);
    }
}

}  // namespace

// typeid on a reference gives the node's actual class, not engine::Node. The text returned by
// __cxa_demangle is allocated with malloc, hence std::free; if demangling fails the raw name is
// used. The namespace is then cut: "engine::MeshInstance3D" gives "MeshInstance3D".
std::string MapFingerprint::class_name(const engine::Node& node) {
    const char* mangled = typeid(node).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    const size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

std::optional<std::string> MapFingerprint::requested_path() {
    auto v = engine::os::UserArgs::current().value_of("--empreinte-carte=");
    // An option given with no value counts as not asked for.
    if (!v || v->empty()) return std::nullopt;
    return v;
}

bool MapFingerprint::settled(const engine::map::MapStreamer& map) {
    // Every tile finished as far as the camera asks (skater spots come with skateboarding).
    return TileChunks::all_prepared(map) && TileChunks::is_idle();
}

// `tree` is kept by reference across the waits, so it must outlive the task. False means the time
// ran out; having no map counts as settled.
engine::Task<bool> MapFingerprint::wait_settled(engine::SceneTree& tree, int max_ms) {
    const int64_t t0 = engine::os::Clock::msec_since_launch();
    for (;;) {
        // Looked up again at each turn, so no map pointer is held across a frame.
        engine::map::MapStreamer* map = MapNode::of(tree).get();
        if (!map || settled(*map)) {
            co_await engine::next_frame();
            co_return true;
        }
        // Checked after the settled test, so a map that settles on the last turn still gives true.
        // The limit is looked at once per turn, so the wait can overrun it by a frame.
        if (engine::os::Clock::msec_since_launch() - t0 > max_ms) co_return false;
        co_await engine::next_frame();
    }
}

// The walk starts at the tile's children: the tile itself gets no line, and paths are relative to
// it.
MapFingerprint::Lines MapFingerprint::of_tile(const engine::Node& tile) {
    Lines out;
    visit(tile, "", out);
    return out;
}

MapFingerprint::Lines MapFingerprint::of_map(const engine::map::MapStreamer& map) {
    Lines out;
    // Lines are keyed, so the file's order never depends on the order tiles were built in.
    for (const engine::map::TileNode* tile : map.tiles()) {
        // The tile's name in front keeps equal paths of different tiles apart.
        for (auto& [key, value] : of_tile(*tile)) out[tile->name() + "/" + key] = std::move(value);
    }
    return out;
}

std::string MapFingerprint::text(const Lines& lines) {
    std::string body;
    for (const auto& [key, value] : lines) body += key + "\t" + value + "\n";
    return body;
}

std::string MapFingerprint::summary(const Lines& lines) {
    std::string body = text(lines);
    // The md5 leaves out the last line feed, so it differs from the md5 of the written file.
    if (!body.empty()) body.pop_back();
    return engine::format("%d nœuds, md5 %s", static_cast<int>(lines.size()), engine::io::md5_hex(body).c_str());
}

std::optional<std::string> MapFingerprint::write(const engine::map::MapStreamer& map, const std::string& path) {
    // Gathered once, so the file and the summary describe the same walk.
    const Lines lines = of_map(map);
    // A map without tiles still writes its one line feed.
    std::string body = text(lines);
    if (body.empty()) body = "\n";
    if (!engine::io::write_file_atomic(path, body, "MapFingerprint")) {
        engine::log::warning_line("MapFingerprint: écriture impossible " + path);
        return std::nullopt;
    }
    return summary(lines);
}

}  // namespace game
