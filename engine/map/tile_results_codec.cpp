/*
 * Turns a meshed tile into a JSON tree of packed arrays and back. The tile decoders check the tree
 * as they walk it and fill local objects, which are moved into the caller's output once the last
 * check has passed, so a refusal leaves that output as it was. Whole tiles, the lookup of one
 * layer and the public surface functions share the same pair of array helpers and so accept the
 * same form. Layer digests are not stored but recomputed. The short key names tie each encoder to
 * its decoder: a key changed on one side must change on the other.
 */
#include "engine/map/tile_results_codec.h"

#include "engine/map/packed_values.h"

namespace engine::map {

namespace {

io::Json encode_arrays(const render::SurfaceArrays& a) {
    io::Json j = io::Json::object();
    j["p"] = pack(a.positions);
    j["n"] = pack(a.normals);
    j["c"] = pack(a.colors);
    j["uv"] = pack(a.uvs);
    j["uv2"] = pack(a.uv2s);
    j["i"] = pack(a.indices);
    // Custom values, one per vertex (the only form that is drawn), only on the surfaces that have
    // them: entries written before there were any read alike.
    if (!a.custom.empty() && a.custom.size() == a.positions.size()) j["cu"] = pack(a.custom);
    return j;
}

// Unpacks straight into `a`, so a false return can leave it partly filled. Callers that promise an
// untouched output decode into a local first.
bool decode_arrays(const io::Json& j, render::SurfaceArrays& a) {
    if (!j.is_object()) return false;
    // The arrays the encoder writes for every surface. "cu" is missing from the list because it is
    // optional and checked on its own below.
    const char* keys[] = {"p", "n", "c", "uv", "uv2", "i"};
    for (const char* k : keys) {
        if (!j.contains(k)) return false;
    }
    if (!unpack(j["p"], a.positions) || !unpack(j["n"], a.normals) || !unpack_colours(j["c"], a.colors) ||
        !unpack(j["uv"], a.uvs) || !unpack(j["uv2"], a.uv2s) || !unpack(j["i"], a.indices)) {
        return false;
    }
    // An entry without "cu" means no custom values, so any that `a` held before the call must go.
    a.custom.clear();
    // Custom values match vertices one to one: 4 positions with 3 values are refused.
    if (j.contains("cu") && (!unpack_colours(j["cu"], a.custom) || a.custom.size() != a.positions.size())) return false;
    // Indices that point past the vertices would be read out of bounds by whoever draws them.
    for (const uint32_t i : a.indices) {
        // With 4 positions, index 3 passes and index 4 is refused.
        if (i >= a.positions.size()) return false;
    }
    return true;
}

// Each group's matrices become one flat run of floats, 16 per matrix, so 3 transforms give 48
// floats. The custom values sit beside them under "c", also when there are none.
io::Json encode_dressing(const TileDressing& d) {
    io::Json groups = io::Json::array();
    for (const DressingGroup& g : d.groups) {
        std::vector<float> t;
        t.reserve(g.transforms.size() * 16);
        for (const glm::mat4& m : g.transforms) {
            for (int c = 0; c < 4; ++c) {
                // Column by column: element (c, r) lands at offset c * 4 + r of its matrix, the
                // same offset decode_dressing() reads. The translation column, c = 3, takes
                // offsets 12 to 15.
                for (int r = 0; r < 4; ++r) t.push_back(m[c][r]);
            }
        }
        groups.push_back({{"parent", g.parent}, {"name", g.name}, {"t", pack(t)}, {"c", pack(g.custom)}});
    }
    return {{"groups", std::move(groups)}, {"surfaces", pack_bytes(d.road_surfaces)}};
}

bool decode_dressing(const io::Json& j, TileDressing& d) {
    if (!j.is_object() || !j.contains("groups") || !j["groups"].is_array() || !j.contains("surfaces")) return false;
    // Groups collect here and reach `d` only at the end, so a bad group late in the list does not
    // leave `d` with the earlier ones.
    TileDressing out;
    for (const io::Json& g : j["groups"]) {
        if (!g.is_object() || !g.contains("parent") || !g["parent"].is_string() || !g.contains("name") ||
            !g["name"].is_string() || !g.contains("t") || !g.contains("c")) {
            return false;
        }
        DressingGroup group{g["parent"].get<std::string>(), g["name"].get<std::string>(), {}, {}};
        std::vector<float> t;
        // The copy loop reads 16 floats at a time, so a partial matrix would be read past the end
        // of `t`: 32 floats give 2 matrices, 40 are refused.
        if (!unpack(g["t"], t) || t.size() % 16 != 0 || !unpack_colours(g["c"], group.custom)) return false;
        // Custom values may be absent, but if there are some, each transform needs its own: 2
        // values go with exactly 32 floats.
        if (!group.custom.empty() && group.custom.size() * 16 != t.size()) return false;
        for (size_t k = 0; k < t.size(); k += 16) {
            glm::mat4 m(1.0f);
            for (int c = 0; c < 4; ++c) {
                for (int r = 0; r < 4; ++r) m[c][r] = t[k + static_cast<size_t>(c * 4 + r)];
            }
            group.transforms.push_back(m);
        }
        out.groups.push_back(std::move(group));
    }
    if (!unpack_bytes(j["surfaces"], out.road_surfaces)) return false;
    d = std::move(out);
    return true;
}

}  // namespace

io::Json encode_surface_arrays(const render::SurfaceArrays& arrays) { return encode_arrays(arrays); }
bool decode_surface_arrays(const io::Json& value, render::SurfaceArrays& arrays) { return decode_arrays(value, arrays); }

io::Json encode_tile_results(const TileBuild& build) {
    io::Json layers = io::Json::array();
    for (const TileLayer& layer : build.layers) {
        io::Json item = {{"name", layer.name}, {"arrays", encode_arrays(layer.arrays)}};
        layers.push_back(std::move(item));
    }
    io::Json colliders = io::Json::array();
    for (const TileCollider& c : build.colliders) {
        io::Json item = {{"name", c.name}};
        // A collider is written either as a mesh ("v" and "i") or as a hull. The decoder tells the
        // two apart by the presence of those keys alone.
        if (c.mesh) {
            item["v"] = pack(c.mesh->vertices);
            item["i"] = pack(c.mesh->indices);
            // The collision tree goes beside the mesh, so that reading the tile back skips its build.
            std::vector<std::uint8_t> tree = physics::mesh_tree_bytes(*c.mesh);
            if (!tree.empty()) item["t"] = pack_bytes(std::move(tree));
        } else {
            item["hull"] = pack(c.hull);
        }
        colliders.push_back(std::move(item));
    }
    io::Json out = {{"layers", std::move(layers)}, {"colliders", std::move(colliders)}};
    // Fronts and dressing are written only when there are some; the decoder takes a missing key as
    // empty.
    if (!build.fronts.empty()) out["fronts"] = pack(build.fronts);
    if (!build.dressing.empty()) out["dressing"] = encode_dressing(build.dressing);
    return out;
}

// More lenient than decode_tile_results(): malformed entries are stepped over, because only the
// named layer matters. The first layer of that name decides, so if its arrays do not decode the
// answer is false and no later one is tried.
bool decode_tile_layer(const io::Json& value, std::string_view name, render::SurfaceArrays& arrays) {
    if (!value.is_object() || !value.contains("layers") || !value["layers"].is_array()) return false;
    for (const io::Json& l : value["layers"]) {
        if (!l.is_object() || !l.contains("name") || !l["name"].is_string() || !l.contains("arrays")) continue;
        // Compared through a reference, so names that do not match are not copied.
        if (l["name"].get_ref<const std::string&>() != name) continue;
        render::SurfaceArrays out;
        if (!decode_arrays(l["arrays"], out)) return false;
        arrays = std::move(out);
        return true;
    }
    return false;
}

bool decode_tile_results(const io::Json& value, TileBuild& build) {
    if (!value.is_object() || !value.contains("layers") || !value.contains("colliders")) return false;
    const io::Json& layers = value["layers"];
    const io::Json& colliders = value["colliders"];
    if (!layers.is_array() || !colliders.is_array()) return false;
    std::vector<TileLayer> out_layers;
    for (const io::Json& l : layers) {
        if (!l.is_object() || !l.contains("name") || !l["name"].is_string() || !l.contains("arrays")) return false;
        TileLayer layer{l["name"].get<std::string>(), {}, {}};
        if (!decode_arrays(l["arrays"], layer.arrays)) return false;
        // Has to follow decode_arrays(), since the digest is taken from the arrays just unpacked.
        layer.digest = digest_of(layer.arrays);
        out_layers.push_back(std::move(layer));
    }
    std::vector<TileCollider> out_colliders;
    for (const io::Json& c : colliders) {
        if (!c.is_object() || !c.contains("name") || !c["name"].is_string()) return false;
        TileCollider collider{c["name"].get<std::string>(), nullptr, {}};
        if (c.contains("v") && c.contains("i")) {
            auto mesh = std::make_shared<physics::TriangleMesh>();
            // Three indices make a triangle, so a count such as 7 cannot be a mesh.
            if (!unpack(c["v"], mesh->vertices) || !unpack(c["i"], mesh->indices) || mesh->indices.size() % 3 != 0) return false;
            for (const uint32_t i : mesh->indices) {
                // Checked before the tree is loaded or built, so that neither step is given a mesh
                // with indices past its vertices.
                if (i >= mesh->vertices.size()) return false;
            }
            // A stored tree that does not fit the mesh (or this build) is built again.
            std::vector<std::uint8_t> tree;
            if (!c.contains("t") || !unpack_bytes(c["t"], tree) || !physics::load_mesh_tree(*mesh, tree)) {
                physics::prepare_mesh_tree(*mesh);
            }
            collider.mesh = std::move(mesh);
        } else if (!c.contains("hull") || !unpack(c["hull"], collider.hull)) {
            return false;
        }
        out_colliders.push_back(std::move(collider));
    }
    std::vector<float> fronts;
    // Without the key `fronts` stays empty, and the assignment below then clears whatever `build`
    // held. The dressing works the same way.
    if (value.contains("fronts") && !unpack(value["fronts"], fronts)) return false;
    TileDressing dressing;
    if (value.contains("dressing") && !decode_dressing(value["dressing"], dressing)) return false;
    // Nothing can be refused from here on, so the four parts change together.
    build.layers = std::move(out_layers);
    build.fronts = std::move(fronts);
    build.dressing = std::move(dressing);
    build.colliders = std::move(out_colliders);
    return true;
}

}  // namespace engine::map
