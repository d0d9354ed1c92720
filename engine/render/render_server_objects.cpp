// The RenderServer's meshes, multimeshes, textures, materials and instances.

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/render/render_backend.h"
#include "engine/render/render_server.h"

namespace engine::render {
namespace {

// The hash is a quick filter and the name decides, so two names with the same hash keep separate
// entries. A known name is overwritten in place and a new one goes to the end, so entries keep
// their positions and no name occurs twice in a list built through here.
void set_named(std::vector<NamedValue>& list, std::string_view name, const ShaderValue& value) {
    const uint32_t hash = param_hash(name);
    for (NamedValue& entry : list) {
        if (entry.hash == hash && entry.name == name) {
            entry.value = value;
            return;
        }
    }
    list.push_back({std::string(name), hash, value});
}

// The pointer returned leads into the vector itself. A later set_named that appends may move the
// entries, so read the value before the list grows.
const ShaderValue* find_named(const std::vector<NamedValue>& list, std::string_view name) {
    const uint32_t hash = param_hash(name);
    for (const NamedValue& entry : list) {
        if (entry.hash == hash && entry.name == name) return &entry.value;
    }
    return nullptr;
}

Aabb surface_aabb(const SurfaceArrays& arrays) {
    Aabb box;
    for (const glm::vec3& p : arrays.positions) box.expand(p);
    return box;
}

// Bones and weights must cover every vertex. add_bone_boxes indexes both by vertex without a check
// of its own and relies on this test having passed.
bool is_skinned(const SurfaceArrays& a) {
    return !a.positions.empty() && a.bones.size() >= a.positions.size() && a.weights.size() >= a.positions.size();
}

// Grows each bone's bind-space box by the vertices it moves (weights all zero: the first bone).
void add_bone_boxes(const SurfaceArrays& a, std::vector<Aabb>& boxes) {
    for (size_t v = 0; v < a.positions.size(); ++v) {
        const glm::vec4 w = a.weights[v];
        const bool none = w.x <= 0.0f && w.y <= 0.0f && w.z <= 0.0f && w.w <= 0.0f;
        for (int k = 0; k < 4; ++k) {
            // Weights (0.7, 0.3, 0, 0) grow the boxes of the first two bones listed for the
            // vertex. With (0, 0, 0, 0), `none` is true and k = 0 alone passes, whatever its
            // weight.
            if (none ? k > 0 : w[k] <= 0.0f) continue;
            // Bone numbers past the limit are folded onto the last bone, which also bounds how far
            // the resize below can go.
            const uint32_t bone = std::min(a.bones[v][k], MAX_BONES - 1);
            // The vector ends at the highest bone that moves a vertex. Lower bones that move none
            // keep a default box, and boxes from the mesh's earlier surfaces are kept and grown
            // further.
            if (boxes.size() <= bone) boxes.resize(bone + 1);
            boxes[bone].expand(a.positions[v]);
        }
    }
}

// An instance of `state` comes to draw (sign 1) or stops drawing (sign -1) the mesh it names,
// its own or its multimesh's: the users and the scene's count of instance surfaces follow.
void count_user(SceneState& state, const InstanceRecord& instance, int sign) {
    // A live multimesh takes precedence over the instance's own mesh, even when the multimesh
    // names no live mesh: then `mesh` becomes null and no surface is counted. The ids are read
    // from the record, so the call with sign -1 must come before they change and the call with
    // sign 1 after.
    MeshRecord* mesh = state.meshes.get(instance.mesh);
    if (MultimeshRecord* multimesh = state.multimeshes.get(instance.multimesh)) {
        multimesh->users = static_cast<uint32_t>(static_cast<int64_t>(multimesh->users) + sign);
        mesh = state.meshes.get(multimesh->mesh);
    }
    if (!mesh) return;
    mesh->users = static_cast<uint32_t>(static_cast<int64_t>(mesh->users) + sign);
    // An instance of a mesh with 2 surfaces adds 2 here, and takes the same 2 away when it leaves.
    // The sum stays right because adding a surface to a mesh or clearing it corrects the total for
    // the mesh's current users.
    state.instance_surfaces += sign * static_cast<int64_t>(mesh->surfaces.size());
}

// `users` more (or fewer) instances draw `mesh`.
void add_users(SceneState& state, MeshRecord* mesh, int64_t users) {
    if (!mesh) return;
    mesh->users = static_cast<uint32_t>(static_cast<int64_t>(mesh->users) + users);
    state.instance_surfaces += users * static_cast<int64_t>(mesh->surfaces.size());
}

}  // namespace

// This is 32-bit FNV-1a: xor the byte in, then multiply, with unsigned wrap-around. An empty name
// gives the starting value.
uint32_t param_hash(std::string_view name) {
    uint32_t hash = 2166136261u;
    for (const char c : name) {
        // The cast matters for bytes from 0x80 up. Where char is signed, 0xE9 would widen to
        // 0xFFFFFFE9 and flip the upper bits, so the hash of one name would differ between
        // platforms.
        hash ^= static_cast<uint8_t>(c);
        hash *= 16777619u;
    }
    return hash;
}

// Meshes.

MeshId RenderServer::mesh_create() {
    const MeshId id = state_.meshes.create();
    state_.touch_mesh(id.index);
    return id;
}

// A surface is recorded even when it can't be drawn, so surface numbers keep matching the order of
// the calls. Such a surface has a triangle count of zero, and the backend is not told of it.
void RenderServer::mesh_add_surface(MeshId mesh, const SurfaceArrays& arrays, MaterialId material) {
    MeshRecord* record = state_.meshes.get(mesh);
    if (!record) return;
    SurfaceRecord surface;
    surface.vertex_count = static_cast<uint32_t>(arrays.positions.size());
    surface.triangle_count = arrays.triangle_count();
    // Indices past the end of the vertex arrays would read outside the GPU buffer.
    for (const uint32_t index : arrays.indices) {
        // With 4 vertices the valid indices are 0 to 3. One index of 4 is enough to zero the count
        // and drop the whole surface from drawing, not just the triangle at fault.
        if (index >= surface.vertex_count) {
            surface.triangle_count = 0;
            break;
        }
    }
    surface.aabb = surface_aabb(arrays);
    surface.material = material;
    surface.skinned = is_skinned(arrays);
    // The vertex format takes custom values only one per vertex; say so rather than lose them unseen.
    if (!arrays.custom.empty() && arrays.custom.size() != arrays.positions.size()) {
        log::warning("RenderServer", format("valeurs custom ignorées : %zu pour %zu sommets", arrays.custom.size(),
                                            arrays.positions.size()));
    }
    // This runs after the index check, so a rejected surface grows no bone box.
    if (surface.skinned && surface.triangle_count > 0) add_bone_boxes(arrays, record->bone_boxes);
    record->aabb.merge(surface.aabb);
    record->surfaces.push_back(surface);
    // Each current user gains exactly one surface, so the total grows by `users`. Instances that
    // come later count the surface through count_user.
    state_.instance_surfaces += record->users;
    ++record->version;
    state_.touch_mesh(mesh.index);
    if (surface.triangle_count > 0) {
        // The surface number is taken after the push_back, hence the minus one: the first surface
        // is reported as 0.
        backend_->mesh_surface_added(mesh, static_cast<uint32_t>(record->surfaces.size() - 1), arrays);
    }
}

// A surface number out of range is ignored. The mesh version stays put, since a change of material
// leaves the geometry as it was.
void RenderServer::mesh_surface_set_material(MeshId mesh, int surface, MaterialId material) {
    MeshRecord* record = state_.meshes.get(mesh);
    if (!record || surface < 0 || surface >= static_cast<int>(record->surfaces.size())) return;
    record->surfaces[surface].material = material;
}

void RenderServer::mesh_clear(MeshId mesh) {
    MeshRecord* record = state_.meshes.get(mesh);
    if (!record) return;
    // This must come before the clear, which loses the surface count. With 3 users and 2 surfaces,
    // 6 leave the total. `users` itself stays at 3, so surfaces added afterwards are counted for
    // the same instances.
    state_.instance_surfaces -= static_cast<int64_t>(record->users) * static_cast<int64_t>(record->surfaces.size());
    record->surfaces.clear();
    record->aabb = Aabb{};
    record->bone_boxes.clear();
    ++record->version;
    state_.touch_mesh(mesh.index);
    backend_->mesh_cleared(mesh);
}

int RenderServer::mesh_get_surface_count(MeshId mesh) const {
    const MeshRecord* record = state_.meshes.get(mesh);
    return record ? static_cast<int>(record->surfaces.size()) : 0;
}

Aabb RenderServer::mesh_get_aabb(MeshId mesh) const {
    const MeshRecord* record = state_.meshes.get(mesh);
    return record ? record->aabb : Aabb{};
}

// Multimeshes.

MultimeshId RenderServer::multimesh_create() {
    const MultimeshId id = state_.multimeshes.create();
    state_.touch_multimesh(id.index);
    // multimesh_sizes moves when a multimesh is created, allocated or freed. Changes to
    // transforms, colours or the number shown leave it alone.
    ++state_.multimesh_sizes;
    return id;
}

// Each call starts the instances afresh: earlier transforms, colours and custom data are lost,
// even when the count is the same. The mesh and the visible count are kept.
void RenderServer::multimesh_allocate(MultimeshId multimesh, uint32_t count) {
    MultimeshRecord* record = state_.multimeshes.get(multimesh);
    if (!record) return;
    record->count = count;
    // One instance is laid out as floats 0 to 11 for three rows of the transform, 12 to 15 for the
    // colour and 16 to 19 for the custom data, which stays zero here.
    record->data.assign(static_cast<size_t>(count) * MULTIMESH_FLOATS, 0.0f);
    // The planner's spheres of the instances, one per allocated instance: whatever number is
    // shown later, the frames allocate none.
    record->spheres.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        float* d = &record->data[static_cast<size_t>(i) * MULTIMESH_FLOATS];
        d[0] = d[5] = d[10] = 1.0f;                   // identity rows
        d[12] = d[13] = d[14] = d[15] = 1.0f;         // white
    }
    record->aabb_dirty = true;
    ++record->version;
    state_.touch_multimesh(multimesh.index);
    ++state_.multimesh_sizes;
}

void RenderServer::multimesh_set_mesh(MultimeshId multimesh, MeshId mesh) {
    MultimeshRecord* record = state_.multimeshes.get(multimesh);
    if (!record) return;
    // The multimesh's users move as a block from the old mesh to the new one. The cast comes
    // before the minus because negating the unsigned count would wrap: 3 would become 4294967293
    // rather than -3. Setting the same mesh again subtracts and adds the same amount.
    add_users(state_, state_.meshes.get(record->mesh), -static_cast<int64_t>(record->users));
    record->mesh = mesh;
    add_users(state_, state_.meshes.get(mesh), record->users);
    record->aabb_dirty = true;
    ++record->version;
    state_.touch_multimesh(multimesh.index);
}

void RenderServer::multimesh_instance_set_transform(MultimeshId multimesh, uint32_t index, const glm::mat4& transform) {
    MultimeshRecord* record = state_.multimeshes.get(multimesh);
    if (!record || index >= record->count) return;
    float* d = &record->data[static_cast<size_t>(index) * MULTIMESH_FLOATS];
    for (int r = 0; r < 3; ++r) {
        // glm indexes a matrix as column then row, while the buffer holds rows, so the two are
        // swapped. The translation transform[3] lands in d[3], d[7] and d[11]. The fourth row is
        // not stored, so the transform must be affine.
        for (int c = 0; c < 4; ++c) d[r * 4 + c] = transform[c][r];
    }
    record->aabb_dirty = true;
    ++record->version;
    state_.touch_multimesh(multimesh.index);
}

void RenderServer::multimesh_instance_set_color(MultimeshId multimesh, uint32_t index, glm::vec4 color) {
    MultimeshRecord* record = state_.multimeshes.get(multimesh);
    if (!record || index >= record->count) return;
    // The colour follows the 12 floats of the transform. It can't move a bound, so the version
    // changes but the box is not marked dirty.
    float* d = &record->data[static_cast<size_t>(index) * MULTIMESH_FLOATS + 12];
    d[0] = color.r, d[1] = color.g, d[2] = color.b, d[3] = color.a;
    ++record->version;
}

void RenderServer::multimesh_instance_set_custom_data(MultimeshId multimesh, uint32_t index, glm::vec4 custom) {
    MultimeshRecord* record = state_.multimeshes.get(multimesh);
    if (!record || index >= record->count) return;
    float* d = &record->data[static_cast<size_t>(index) * MULTIMESH_FLOATS + 16];
    d[0] = custom.x, d[1] = custom.y, d[2] = custom.z, d[3] = custom.w;
    ++record->version;
}

// Any negative count is stored as -1, the value the particle code sets for a system that is still
// active; 0 hides them all. The box is marked dirty because it may depend on which instances are
// shown.
void RenderServer::multimesh_set_visible_instances(MultimeshId multimesh, int count) {
    MultimeshRecord* record = state_.multimeshes.get(multimesh);
    if (!record) return;
    record->visible_count = count < 0 ? -1 : count;
    record->aabb_dirty = true;
    ++record->version;
    state_.touch_multimesh(multimesh.index);
}

void RenderServer::multimesh_set_instance_culling(MultimeshId multimesh, bool on) {
    MultimeshRecord* record = state_.multimeshes.get(multimesh);
    // Setting the flag to what it already is costs nothing, neither a new box nor a touch. A real
    // change leaves the version alone, since no instance data has changed.
    if (!record || record->cull_instances == on) return;
    record->cull_instances = on;
    record->aabb_dirty = true;
    state_.touch_multimesh(multimesh.index);
}

void RenderServer::multimesh_set_instance_range(MultimeshId multimesh, VisibilityRange range) {
    MultimeshRecord* record = state_.multimeshes.get(multimesh);
    if (!record) return;
    record->instance_range = range;
    state_.touch_multimesh(multimesh.index);
}

glm::vec4 RenderServer::multimesh_instance_get_custom_data(MultimeshId multimesh, uint32_t index) const {
    const MultimeshRecord* record = state_.multimeshes.get(multimesh);
    // An index outside the allocation reads as zero, the same value a freshly allocated instance
    // has.
    if (!record || index >= record->count) return glm::vec4(0.0f);
    const float* d = &record->data[static_cast<size_t>(index) * MULTIMESH_FLOATS + 16];
    return {d[0], d[1], d[2], d[3]};
}

glm::mat4 RenderServer::multimesh_instance_get_transform(MultimeshId multimesh, uint32_t index) const {
    const MultimeshRecord* record = state_.multimeshes.get(multimesh);
    if (!record || index >= record->count) return glm::mat4(1.0f);
    const float* d = &record->data[static_cast<size_t>(index) * MULTIMESH_FLOATS];
    // Starting from the identity supplies the fourth row (0, 0, 0, 1) that the buffer doesn't
    // hold. The loop then undoes the swap made by multimesh_instance_set_transform.
    glm::mat4 m{1.0f};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) m[c][r] = d[r * 4 + c];
    }
    return m;
}

uint32_t RenderServer::multimesh_get_instance_count(MultimeshId multimesh) const {
    const MultimeshRecord* record = state_.multimeshes.get(multimesh);
    return record ? record->count : 0;
}

Aabb RenderServer::multimesh_get_aabb(MultimeshId multimesh) {
    // An instance placed at the origin shares the planner's cached box.
    InstanceRecord probe;
    probe.multimesh = multimesh;
    return planner_.refresh_aabb(state_, probe) ? probe.world_aabb : Aabb{};
}

// Textures.

TextureId RenderServer::texture_create(const TextureData& data) {
    const size_t channels = data.format == TextureFormat::r8 ? 1 : 4;
    // The signs are tested first, because a negative width cast to size_t would become a huge
    // number and spoil the product below.
    if (data.width <= 0 || data.height <= 0 ||
        data.pixels.size() < static_cast<size_t>(data.width) * data.height * channels) {
        return {};
    }
    const TextureId id = state_.textures.create();
    TextureRecord& record = *state_.textures.get(id);
    record.width = data.width;
    record.height = data.height;
    record.format = data.format;
    backend_->texture_created(id, data);
    return id;
}

// Replaces the pixels of an ordinary texture whose size and format stay as created. Lookup tables
// have a depth and are refused here; they go through texture_update_lut. On false nothing has
// changed.
bool RenderServer::texture_update(TextureId texture, const TextureData& data) {
    const TextureRecord* record = state_.textures.get(texture);
    const size_t channels = data.format == TextureFormat::r8 ? 1 : 4;
    if (!record || record->depth > 0 || record->width != data.width || record->height != data.height ||
        record->format != data.format || data.pixels.size() < static_cast<size_t>(data.width) * data.height * channels) {
        return false;
    }
    backend_->texture_updated(texture, data);
    return true;
}

glm::ivec2 RenderServer::texture_get_size(TextureId texture) const {
    const TextureRecord* record = state_.textures.get(texture);
    return record ? glm::ivec2(record->width, record->height) : glm::ivec2(0);
}

// A lookup table holds four bytes per entry and reports rgba8, as does an id that names no
// texture.
TextureFormat RenderServer::texture_get_format(TextureId texture) const {
    const TextureRecord* record = state_.textures.get(texture);
    return record && record->depth == 0 ? record->format : TextureFormat::rgba8;
}

// The table is a cube of four-byte entries, so size 16 needs 16 * 16 * 16 * 4 = 16384 bytes. Sizes
// outside 2 to 256 or too few bytes give an empty id.
TextureId RenderServer::texture_create_lut(int size, const std::vector<uint8_t>& rgba) {
    if (size < 2 || size > 256 || rgba.size() < static_cast<size_t>(size) * size * size * 4) return {};
    const TextureId id = state_.textures.create();
    TextureRecord& record = *state_.textures.get(id);
    record.width = record.height = record.depth = size;
    // The record keeps exactly the bytes of the cube and drops any surplus. texture_update_lut
    // takes this length as the amount it needs.
    record.lut.assign(rgba.begin(), rgba.begin() + static_cast<std::ptrdiff_t>(size) * size * size * 4);
    backend_->lut_created(id, size, rgba);
    return id;
}

bool RenderServer::texture_update_lut(TextureId texture, std::span<const uint8_t> rgba) {
    TextureRecord* record = state_.textures.get(texture);
    if (!record || record->depth <= 0 || rgba.size() < record->lut.size()) return false;
    // The copy writes into the existing storage without resizing it, so a span handed out earlier
    // by texture_get_lut still points at the table and shows the new values.
    std::copy_n(rgba.begin(), record->lut.size(), record->lut.begin());
    backend_->lut_updated(texture, record->depth, record->lut.data());
    return true;
}

// This is a view of the record's own bytes, not a copy, so it must not be kept past the texture's
// life. An ordinary texture gives an empty span.
std::span<const uint8_t> RenderServer::texture_get_lut(TextureId texture) const {
    const TextureRecord* record = state_.textures.get(texture);
    return record ? std::span<const uint8_t>(record->lut) : std::span<const uint8_t>();
}

// Materials and shaders.

MaterialId RenderServer::material_create(const StandardMaterial& settings) {
    const MaterialId id = state_.materials.create();
    material_set_standard(id, settings);
    return id;
}

// Also turns a custom material into a standard one: its shader is dropped and its parameters are
// replaced by those derived from the settings. The next pass and the render priority are kept.
void RenderServer::material_set_standard(MaterialId material, const StandardMaterial& settings) {
    MaterialRecord* record = state_.materials.get(material);
    if (!record) return;
    record->standard = true;
    record->standard_settings = settings;
    record->shader = {};
    standard_material_params(settings, record->params);
    ++record->version;
}

// Colours reach the standard program already linear, so that no pixel converts a constant.
void standard_material_params(const StandardMaterial& s, std::vector<NamedValue>& params) {
    const auto linear = [](glm::vec3 c) {
        // This is the sRGB decoding curve, straight near black and a power above: 0.5 becomes
        // about 0.214. Alpha is not a colour and is passed on unchanged.
        for (int i = 0; i < 3; ++i) c[i] = c[i] <= 0.04045f ? c[i] / 12.92f : std::pow((c[i] + 0.055f) / 1.055f, 2.4f);
        return c;
    };
    params.clear();
    set_named(params, "albedo_linear", glm::vec4(linear(glm::vec3(s.albedo_color)), s.albedo_color.a));
    set_named(params, "albedo_texture", s.albedo_texture);
    set_named(params, "roughness", s.roughness);
    set_named(params, "metallic", s.metallic);
    // The energy multiplies the linear colour, so doubling it doubles the light. Multiplying
    // before the conversion would bend it through the curve.
    set_named(params, "emission_linear", linear(s.emission) * s.emission_energy);
    // With backlight off the name is absent from the list rather than zero. The clear above makes
    // it disappear again when the setting is switched off.
    if (s.backlight_enabled) set_named(params, "backlight_linear", linear(s.backlight));
}

void RenderServer::material_set_next_pass(MaterialId material, MaterialId next) {
    if (MaterialRecord* record = state_.materials.get(material)) record->next_pass = next;
}

void RenderServer::material_set_render_priority(MaterialId material, int priority) {
    if (MaterialRecord* record = state_.materials.get(material)) record->render_priority = priority;
}

int RenderServer::material_get_render_priority(MaterialId material) const {
    const MaterialRecord* record = state_.materials.get(material);
    return record ? record->render_priority : 0;
}

ShaderId RenderServer::shader_create(const ShaderCode& code) {
    const ShaderId id = state_.shaders.create();
    // Going through shader_set_code means the backend hears of a new shader by the same call as of
    // a changed one.
    shader_set_code(id, code);
    return id;
}

void RenderServer::shader_set_code(ShaderId shader, const ShaderCode& code) {
    ShaderRecord* record = state_.shaders.get(shader);
    if (!record) return;
    record->code = code;
    ++record->version;
    backend_->shader_changed(shader, code);
}

MaterialId RenderServer::material_create_custom(ShaderId shader) {
    const MaterialId id = state_.materials.create();
    MaterialRecord& record = *state_.materials.get(id);
    record.standard = false;
    record.shader = shader;
    return id;
}

// Makes a custom material on `shader` that starts with the source's parameters, next pass and
// priority. From a standard source it inherits the derived names, such as albedo_linear, which
// material_set_param can then change because the copy is no longer standard.
MaterialId RenderServer::material_duplicate(MaterialId source, ShaderId shader) {
    const MaterialRecord* from = state_.materials.get(source);
    if (!from) return {};
    // The copy is taken before create(), since adding a record may move the others and leave
    // `from` pointing at nothing valid.
    MaterialRecord copy = *from;
    const MaterialId id = state_.materials.create();
    copy.standard = false;
    copy.shader = shader;
    // The copy counts its changes from 1 rather than carrying on the source's count.
    copy.version = 1;
    *state_.materials.get(id) = std::move(copy);
    return id;
}

const ShaderCode* RenderServer::shader_get_code(ShaderId shader) const {
    const ShaderRecord* record = state_.shaders.get(shader);
    return record ? &record->code : nullptr;
}

ShaderId RenderServer::material_get_shader(MaterialId material) const {
    const MaterialRecord* record = state_.materials.get(material);
    return record && !record->standard ? record->shader : ShaderId{};
}

const StandardMaterial* RenderServer::material_get_standard(MaterialId material) const {
    const MaterialRecord* record = state_.materials.get(material);
    return record && record->standard ? &record->standard_settings : nullptr;
}

// Null covers three cases: no such material, a standard material, or a custom one whose shader is
// gone.
const ShaderCode* RenderServer::material_get_shader_code(MaterialId material) const {
    const MaterialRecord* record = state_.materials.get(material);
    if (!record || record->standard) return nullptr;
    const ShaderRecord* shader = state_.shaders.get(record->shader);
    return shader ? &shader->code : nullptr;
}

void RenderServer::material_set_param(MaterialId material, std::string_view name, const ShaderValue& value) {
    MaterialRecord* record = state_.materials.get(material);
    // The parameters of a standard material are derived from its settings and rebuilt by
    // material_set_standard, so single values can't be set on it.
    if (!record || record->standard) return;
    set_named(record->params, name, value);
    ++record->version;
}

const ShaderValue* RenderServer::material_get_param(MaterialId material, std::string_view name) const {
    const MaterialRecord* record = state_.materials.get(material);
    if (!record || record->standard) return nullptr;
    return find_named(record->params, name);
}

void RenderServer::global_shader_parameter_set(std::string_view name, const ShaderValue& value) {
    const size_t before = state_.globals.size();
    set_named(state_.globals, name, value);
    // The version follows the set of names, not the values. Setting a new name moves it once;
    // setting the same name again leaves the size equal and the version still.
    if (state_.globals.size() != before) ++state_.globals_version;
}

const ShaderValue* RenderServer::global_shader_parameter_get(std::string_view name) const {
    return find_named(state_.globals, name);
}

// Instances.

InstanceId RenderServer::instance_create() {
    const InstanceId id = state_.instances.create();
    state_.touch_instance(id.index);
    return id;
}

void RenderServer::instance_set_mesh(InstanceId instance, MeshId mesh) {
    if (InstanceRecord* record = state_.instances.get(instance)) {
        // The old mesh or multimesh is released while the record still names it. Reversing these
        // steps would take the user away from the new mesh and leave the old one with a user too
        // many.
        count_user(state_, *record, -1);
        record->mesh = mesh;
        // The other id is cleared because count_user prefers a live multimesh and would go on
        // counting it instead of the mesh.
        record->multimesh = {};
        count_user(state_, *record, 1);
        record->local_dirty = true;
        state_.touch_instance(instance.index);
    }
}

void RenderServer::instance_set_multimesh(InstanceId instance, MultimeshId multimesh) {
    if (InstanceRecord* record = state_.instances.get(instance)) {
        count_user(state_, *record, -1);
        record->multimesh = multimesh;
        record->mesh = {};
        count_user(state_, *record, 1);
        record->local_dirty = true;
        state_.touch_instance(instance.index);
    }
}

void RenderServer::instance_set_transform(InstanceId instance, const glm::mat4& transform) {
    if (InstanceRecord* record = state_.instances.get(instance)) {
        record->transform = transform;
        // A move affects just the world box. Setters that change what the instance contains, such
        // as its mesh, bones or custom box, set local_dirty instead.
        record->aabb_dirty = true;
        state_.touch_instance(instance.index);
    }
}

// A hidden instance still counts as a user of its mesh: neither `users` nor instance_surfaces
// changes here.
void RenderServer::instance_set_visible(InstanceId instance, bool visible) {
    if (InstanceRecord* record = state_.instances.get(instance)) {
        record->visible = visible;
        state_.touch_instance(instance.index);
    }
}

void RenderServer::instance_set_material_override(InstanceId instance, MaterialId material) {
    if (InstanceRecord* record = state_.instances.get(instance)) record->material_override = material;
}

void RenderServer::instance_set_surface_override_material(InstanceId instance, int surface, MaterialId material) {
    InstanceRecord* record = state_.instances.get(instance);
    if (!record || surface < 0) return;
    auto& slots = record->surface_overrides;
    // Setting surface 2 on an empty list makes three slots, with empty ids in 0 and 1. The mesh's
    // surface count isn't consulted, so overrides can be set before the mesh is.
    if (static_cast<size_t>(surface) >= slots.size()) slots.resize(static_cast<size_t>(surface) + 1);
    slots[static_cast<size_t>(surface)] = material;
}

// The first live material wins: the override for the whole instance, then the slot for this
// surface, then the material of the mesh. A freed material falls through to the next level, so
// freeing an override brings back what lay beneath it.
MaterialId RenderServer::instance_get_surface_material(InstanceId instance, int surface) const {
    const InstanceRecord* record = state_.instances.get(instance);
    if (!record || surface < 0) return {};
    if (state_.materials.get(record->material_override)) return record->material_override;
    const auto index = static_cast<size_t>(surface);
    if (index < record->surface_overrides.size() && state_.materials.get(record->surface_overrides[index])) {
        return record->surface_overrides[index];
    }
    MeshId mesh = record->mesh;
    // An instance that names a live multimesh draws that one's mesh, so the surface's material
    // comes from there.
    if (const MultimeshRecord* multimesh = state_.multimeshes.get(record->multimesh)) mesh = multimesh->mesh;
    const MeshRecord* drawn = state_.meshes.get(mesh);
    if (!drawn || index >= drawn->surfaces.size() || !state_.materials.get(drawn->surfaces[index].material)) return {};
    return drawn->surfaces[index].material;
}

void RenderServer::instance_set_material_overlay(InstanceId instance, MaterialId material) {
    if (InstanceRecord* record = state_.instances.get(instance)) record->material_overlay = material;
}

void RenderServer::instance_set_cast_shadows(InstanceId instance, ShadowCasting mode) {
    if (InstanceRecord* record = state_.instances.get(instance)) {
        record->cast_shadows = mode;
        state_.touch_instance(instance.index);
    }
}

void RenderServer::instance_set_layers(InstanceId instance, uint32_t layers) {
    if (InstanceRecord* record = state_.instances.get(instance)) {
        record->layers = layers;
        state_.touch_instance(instance.index);
    }
}

void RenderServer::instance_set_visibility_range(InstanceId instance, const VisibilityRange& range) {
    if (InstanceRecord* record = state_.instances.get(instance)) {
        record->range = range;
        state_.touch_instance(instance.index);
    }
}

void RenderServer::instance_set_custom_aabb(InstanceId instance, const Aabb& box) {
    InstanceRecord* record = state_.instances.get(instance);
    if (!record) return;
    record->custom_aabb = box;
    record->local_dirty = true;
    state_.touch_instance(instance.index);
}

void RenderServer::instance_set_visibility_parent(InstanceId instance, InstanceId parent) {
    // An instance can't be its own parent; such a call leaves the parent it had.
    if (instance == parent) return;
    if (InstanceRecord* record = state_.instances.get(instance)) {
        record->visibility_parent = parent;
        state_.touch_instance(instance.index);
    }
}

void RenderServer::instance_set_shader_parameter(InstanceId instance, std::string_view name, const ShaderValue& value) {
    if (InstanceRecord* record = state_.instances.get(instance)) set_named(record->params, name, value);
}

const ShaderValue* RenderServer::instance_get_shader_parameter(InstanceId instance, std::string_view name) const {
    const InstanceRecord* record = state_.instances.get(instance);
    return record ? find_named(record->params, name) : nullptr;
}

void RenderServer::instance_set_bone_palette(InstanceId instance, std::span<const glm::mat4> palette) {
    InstanceRecord* record = state_.instances.get(instance);
    if (!record) return;
    // Matrices past MAX_BONES are dropped, and an empty palette leaves the instance with no bones.
    const size_t n = std::min<size_t>(palette.size(), MAX_BONES);
    record->bones.resize(n);
    std::copy_n(palette.begin(), n, record->bones.begin());
    record->local_dirty = true;
    // A palette given directly replaces whatever the bone source was due to deliver, so the
    // pending request is withdrawn. Left standing, it could overwrite this palette later.
    state_.set_bones_due(instance.index, false);
    state_.touch_instance(instance.index);
}

void RenderServer::instance_set_bone_source(InstanceId instance, ObjectRef<BoneSource> source) {
    InstanceRecord* record = state_.instances.get(instance);
    if (!record) return;
    record->bone_source = source;
    // A new source is due at once, without waiting for instance_bones_changed. An empty source
    // cancels the request, and the bones last set stay in the record.
    state_.set_bones_due(instance.index, source.object_id() != 0);
}

// This just marks the bones as due; they are fetched later, for instance when instance_get_aabb
// asks for the box.
void RenderServer::instance_bones_changed(InstanceId instance) {
    if (state_.instances.get(instance)) state_.set_bones_due(instance.index, true);
}

Aabb RenderServer::instance_get_aabb(InstanceId instance) {
    InstanceRecord* record = state_.instances.get(instance);
    if (!record) return Aabb{};
    (void)FramePlanner::take_bones(state_, instance.index);
    // Bones that were due are taken in before this line, so the box fits the current pose and not
    // the previous one.
    return planner_.refresh_aabb(state_, *record) ? record->world_aabb : Aabb{};
}

// Freeing.

void RenderServer::free(MeshId id) {
    const MeshRecord* record = state_.meshes.get(id);
    if (!record) return;
    // Its users draw nothing from now on.
    state_.instance_surfaces -= static_cast<int64_t>(record->users) * static_cast<int64_t>(record->surfaces.size());
    backend_->mesh_cleared(id);
    state_.meshes.free(id);
    state_.touch_mesh(id.index);
}

void RenderServer::free(MultimeshId id) {
    const MultimeshRecord* record = state_.multimeshes.get(id);
    if (!record) return;
    // The users leave the mesh along with the multimesh. The mesh itself is not freed and may
    // serve others.
    add_users(state_, state_.meshes.get(record->mesh), -static_cast<int64_t>(record->users));
    backend_->multimesh_freed(id);
    state_.multimeshes.free(id);
    state_.touch_multimesh(id.index);
    ++state_.multimesh_sizes;
}

void RenderServer::free(InstanceId id) {
    const InstanceRecord* record = state_.instances.get(id);
    if (!record) return;
    // The count needs the ids in the record, so it comes before the slot is released.
    count_user(state_, *record, -1);
    state_.instances.free(id);
    // The due mark is kept by slot index, so it must be removed or it would apply to whichever
    // instance takes the slot next.
    state_.set_bones_due(id.index, false);
    state_.touch_instance(id.index);
}

void RenderServer::free(ParticlesId id) {
    ParticlesRecord* record = particles_.get(id);
    if (!record) return;
    // The instance and the multimesh were made by particles_create and belong to the system. The
    // instance goes first, which takes it off the multimesh's users. The mesh belongs to the
    // caller and stays.
    free(record->instance);
    free(record->multimesh);
    particles_.free(id);
}

// Particles.

ParticlesId RenderServer::particles_create() {
    const ParticlesId id = particles_.create();
    ParticlesRecord& record = *particles_.get(id);
    record.multimesh = multimesh_create();
    record.instance = instance_create();
    // The instance is tied to the multimesh before any mesh is known. When particles_set_mesh
    // comes, multimesh_set_mesh counts this one user on the mesh.
    instance_set_multimesh(record.instance, record.multimesh);
    particles_set(id, ParticlesSettings{});
    return id;
}

void RenderServer::particles_set(ParticlesId particles, const ParticlesSettings& settings) {
    ParticlesRecord* record = particles_.get(particles);
    if (!record) return;
    record->system.configure(settings);
    // The allocation fills the buffer with white instances at the origin, all at identity, so the
    // system must write its own state over them before a frame is drawn.
    multimesh_allocate(record->multimesh, settings.amount);
    // Nothing shows before the first update.
    record->system.update(0.0f, record->emitter, *state_.multimeshes.get(record->multimesh));
    // The system is handed the multimesh record itself and doesn't pass through the setters that
    // touch it, so the touch is made here.
    state_.touch_multimesh(record->multimesh.index);
}

void RenderServer::particles_set_mesh(ParticlesId particles, MeshId mesh) {
    if (ParticlesRecord* record = particles_.get(particles)) multimesh_set_mesh(record->multimesh, mesh);
}

void RenderServer::particles_set_emitter_transform(ParticlesId particles, const glm::mat4& transform) {
    if (ParticlesRecord* record = particles_.get(particles)) record->emitter = transform;
}

void RenderServer::particles_restart(ParticlesId particles) {
    ParticlesRecord* record = particles_.get(particles);
    if (!record) return;
    record->system.restart();
    // A finished burst was hidden with a count of 0 by update_particles, so restarting must show
    // the instances again.
    multimesh_set_visible_instances(record->multimesh, -1);
}

void RenderServer::particles_set_emitting(ParticlesId particles, bool on) {
    ParticlesRecord* record = particles_.get(particles);
    if (!record) return;
    record->system.set_emitting(on);
    // The count follows active() and not `on`, since a system that has stopped emitting may still
    // be active with particles left to draw.
    multimesh_set_visible_instances(record->multimesh, record->system.active() ? -1 : 0);
}

bool RenderServer::particles_is_emitting(ParticlesId particles) const {
    const ParticlesRecord* record = particles_.get(particles);
    return record && record->system.emitting();
}

InstanceId RenderServer::particles_get_instance(ParticlesId particles) const {
    const ParticlesRecord* record = particles_.get(particles);
    return record ? record->instance : InstanceId{};
}

void RenderServer::update_particles(float delta) {
    // The list is a member that is cleared and refilled, so its storage is reused from frame to
    // frame. It holds pointers into colliders_, which must not gain or lose colliders while the
    // loop below runs.
    live_colliders_.clear();
    for (uint32_t i = 0; i < colliders_.capacity(); ++i) {
        if (colliders_.alive(i)) live_colliders_.push_back(&colliders_.at(i));
    }
    for (uint32_t i = 0; i < particles_.capacity(); ++i) {
        if (!particles_.alive(i)) continue;
        ParticlesRecord& record = particles_.at(i);
        MultimeshRecord* multimesh = state_.multimeshes.get(record.multimesh);
        // An inactive system is skipped whole: its multimesh is neither updated nor touched, so it
        // costs almost nothing per frame.
        if (!multimesh || !record.system.active()) continue;
        record.system.update(delta, record.emitter, *multimesh, live_colliders_);
        // A finished burst draws nothing at all.
        multimesh->visible_count = record.system.active() ? -1 : 0;
        state_.touch_multimesh(record.multimesh.index);
        // Each hit of this update starts an emission in the sub-emitter. Slots are visited in
        // order, so a system in slot 2 feeding slot 5 has its points in place before slot 5 gets
        // its turn in this call; a sub-emitter in slot 1 has already had its turn.
        if (ParticlesRecord* sub = particles_.get(record.sub_emitter)) {
            for (const glm::vec3& at : record.system.hits()) sub->system.emit_at(at);
        }
    }
}

// Unlike particles_set, this leaves the multimesh as it is, so the number of allocated instances
// remains the one from the last particles_set.
void RenderServer::particles_retune(ParticlesId particles, const ParticlesSettings& settings) {
    if (ParticlesRecord* record = particles_.get(particles)) record->system.retune(settings);
}

void RenderServer::particles_set_amount_ratio(ParticlesId particles, float ratio) {
    if (ParticlesRecord* record = particles_.get(particles)) record->system.set_amount_ratio(ratio);
}

void RenderServer::particles_set_sub_emitter(ParticlesId particles, ParticlesId sub) {
    if (ParticlesRecord* record = particles_.get(particles)) record->sub_emitter = sub;
}

uint32_t RenderServer::particles_alive_count(ParticlesId particles) const {
    const ParticlesRecord* record = particles_.get(particles);
    return record ? record->system.alive_count() : 0;
}

// The whole record is assigned afresh before the kind is set, so nothing that the slot held can
// carry over.
ParticleColliderId RenderServer::particle_collider_create(ParticleColliderKind kind) {
    const ParticleColliderId id = colliders_.create();
    *colliders_.get(id) = ParticleCollider{};
    colliders_.get(id)->kind = kind;
    return id;
}

void RenderServer::particle_collider_set_transform(ParticleColliderId collider, const glm::mat4& transform) {
    if (ParticleCollider* c = colliders_.get(collider)) {
        c->transform = transform;
        // The inverse is stored beside the transform so that it needn't be computed for each use,
        // and the two must change together. The transform must be invertible, which rules out a
        // scale of zero on any axis.
        c->inverse = glm::inverse(transform);
    }
}

void RenderServer::particle_collider_set_extents(ParticleColliderId collider, glm::vec3 half_size) {
    // Negative half sizes become zero axis by axis: (-1, 2, 3) is stored as (0, 2, 3).
    if (ParticleCollider* c = colliders_.get(collider)) c->extents = glm::max(half_size, glm::vec3(0.0f));
}

void RenderServer::particle_collider_set_heights(ParticleColliderId collider, int resolution, std::span<const float> heights) {
    ParticleCollider* c = colliders_.get(collider);
    if (!c) return;
    const size_t cells = resolution > 0 ? static_cast<size_t>(resolution) * static_cast<size_t>(resolution) : 0;
    // The heights form a square grid, so a resolution of 4 needs exactly 16 values. Any other
    // number empties the grid instead of keeping the old one or a part of the new.
    if (heights.size() != cells) {
        c->resolution = 0;
        c->heights.clear();
        return;
    }
    c->resolution = resolution;
    c->heights.assign(heights.begin(), heights.end());
}

const ParticleCollider* RenderServer::particle_collider(ParticleColliderId collider) const { return colliders_.get(collider); }

void RenderServer::free(ParticleColliderId id) { colliders_.free(id); }

// Meshes and instances that name the material keep the dead id. instance_get_surface_material
// tests each id for a live record, so they fall back to the next choice.
void RenderServer::free(MaterialId id) { state_.materials.free(id); }

void RenderServer::free(ShaderId id) {
    // The check means the backend hears of a free just for a live shader, and a second free of the
    // same id does nothing. The backend is told while the record still exists.
    if (!state_.shaders.get(id)) return;
    backend_->shader_freed(id);
    state_.shaders.free(id);
}

void RenderServer::free(TextureId id) {
    if (!state_.textures.get(id)) return;
    backend_->texture_freed(id);
    state_.textures.free(id);
}

}  // namespace engine::render
