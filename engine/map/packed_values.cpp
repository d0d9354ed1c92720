#include "engine/map/packed_values.h"

#include <cstring>

namespace engine::map {

namespace {

template <typename T>
io::Json pack_as(const std::vector<T>& values, PackedKind kind) {
    std::vector<std::uint8_t> bytes(values.size() * sizeof(T));
    if (!bytes.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
    return io::Json::binary(std::move(bytes), static_cast<std::uint8_t>(kind));
}

template <typename T>
bool unpack_as(const io::Json& value, PackedKind kind, std::vector<T>& out) {
    out.clear();
    if (!value.is_binary()) return false;
    const auto& bin = value.get_binary();
    if (!bin.has_subtype() || bin.subtype() != static_cast<std::uint8_t>(kind) || bin.size() % sizeof(T) != 0) return false;
    out.resize(bin.size() / sizeof(T));
    if (!out.empty()) std::memcpy(out.data(), bin.data(), bin.size());
    return true;
}

}  // namespace

io::Json pack(const std::vector<std::uint32_t>& v) { return pack_as(v, PackedKind::ints); }
io::Json pack(const std::vector<float>& v) { return pack_as(v, PackedKind::reals); }
io::Json pack(const std::vector<glm::vec2>& v) { return pack_as(v, PackedKind::vec2s); }
io::Json pack(const std::vector<glm::vec3>& v) { return pack_as(v, PackedKind::vec3s); }
io::Json pack(const std::vector<glm::vec4>& v) { return pack_as(v, PackedKind::colours); }

bool unpack(const io::Json& value, std::vector<std::uint32_t>& out) { return unpack_as(value, PackedKind::ints, out); }
bool unpack(const io::Json& value, std::vector<float>& out) { return unpack_as(value, PackedKind::reals, out); }
bool unpack(const io::Json& value, std::vector<glm::vec2>& out) { return unpack_as(value, PackedKind::vec2s, out); }
bool unpack(const io::Json& value, std::vector<glm::vec3>& out) { return unpack_as(value, PackedKind::vec3s, out); }
bool unpack_colours(const io::Json& value, std::vector<glm::vec4>& out) { return unpack_as(value, PackedKind::colours, out); }

std::string encode_value(const io::Json& value) {
    std::string out;
    io::Json::to_cbor(value, out);
    return out;
}

std::optional<io::Json> decode_value(std::string_view bytes) {
    io::Json value = io::Json::from_cbor(bytes.begin(), bytes.end(), true, false, io::Json::cbor_tag_handler_t::store);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

}  // namespace engine::map
