/*
 * Turns vectors into tagged blobs by a raw memory copy, and whole trees holding such blobs into
 * one byte string and back. The typed overloads only choose the kind; two templates do the copying
 * and checking. Encoding lifts the blobs out of a copy of the tree and writes them after it;
 * decoding parses the tree, then refills it from the remaining bytes. Both walks must visit
 * children in the same order, since nothing in the bytes says which blob belongs where.
 */
#include "engine/map/packed_values.h"

#include <cstring>

namespace engine::map {

namespace {

template <typename T>
io::Json pack_as(const std::vector<T>& values, PackedKind kind) {
    std::vector<std::uint8_t> bytes(values.size() * sizeof(T));
    // The data pointer of an empty vector may be null, which memcpy does not accept even for zero
    // bytes.
    if (!bytes.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
    return io::Json::binary(std::move(bytes), static_cast<std::uint8_t>(kind));
}

template <typename T>
bool unpack_as(const io::Json& value, PackedKind kind, std::vector<T>& out) {
    // Cleared before the checks, so that a refused value cannot leave old elements behind.
    out.clear();
    if (!value.is_binary()) return false;
    const auto& bin = value.get_binary();
    // The size alone cannot tell kinds apart: 16 bytes fit four floats, two vec2 or one vec4. The
    // remainder test refuses a partial last element, such as 28 bytes read as 12-byte vec3.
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
io::Json pack_bytes(std::vector<std::uint8_t> bytes) {
    return io::Json::binary(std::move(bytes), static_cast<std::uint8_t>(PackedKind::bytes));
}

bool unpack(const io::Json& value, std::vector<std::uint32_t>& out) { return unpack_as(value, PackedKind::ints, out); }
bool unpack(const io::Json& value, std::vector<float>& out) { return unpack_as(value, PackedKind::reals, out); }
bool unpack(const io::Json& value, std::vector<glm::vec2>& out) { return unpack_as(value, PackedKind::vec2s, out); }
bool unpack(const io::Json& value, std::vector<glm::vec3>& out) { return unpack_as(value, PackedKind::vec3s, out); }
bool unpack_colours(const io::Json& value, std::vector<glm::vec4>& out) { return unpack_as(value, PackedKind::colours, out); }
bool unpack_bytes(const io::Json& value, std::vector<std::uint8_t>& out) { return unpack_as(value, PackedKind::bytes, out); }

namespace {

// Packed arrays travel beside the tree, not inside it: the tree keeps an empty blob whose
// subtype has this bit set, and the blobs follow the tree's bytes in the order of a walk of it.
constexpr std::uint8_t OUT_OF_LINE = 0x80;

// Least significant byte first whatever the machine's order: 300 is written as 2C 01 and six zero
// bytes.
void put_u64(std::string& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFFU));
}

// Consumes the eight bytes it reads; when fewer are left, both arguments stay as they were.
bool get_u64(std::string_view& in, std::uint64_t& v) {
    if (in.size() < 8) return false;
    v = 0;
    // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended over the
    // higher bits.
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[static_cast<size_t>(i)])) << (8 * i);
    in.remove_prefix(8);
    return true;
}

// Moves every blob of the tree, in walk order, into `blobs`.
void take_blobs(io::Json& value, std::vector<io::Json::binary_t>& blobs) {
    if (value.is_binary()) {
        io::Json::binary_t& bin = value.get_binary();
        // Read before the blob is moved away. A blob of reals, subtype 2, leaves an empty one
        // marked 0x82 in its place.
        const std::uint8_t kind = bin.has_subtype() ? static_cast<std::uint8_t>(bin.subtype()) : 0;
        blobs.push_back(std::move(bin));
        value = io::Json::binary(std::vector<std::uint8_t>(), static_cast<std::uint8_t>(kind | OUT_OF_LINE));
    } else if (value.is_structured()) {
        for (io::Json& child : value) take_blobs(child, blobs);
    }
}

// Puts the blobs back, in the same walk order; false when they do not match the tree.
bool give_blobs(io::Json& value, std::string_view& rest) {
    if (value.is_binary()) {
        const io::Json::binary_t& bin = value.get_binary();
        // A blob without the mark has no bytes waiting in `rest`, so it stays as it is and
        // consumes nothing.
        if (!bin.has_subtype() || (bin.subtype() & OUT_OF_LINE) == 0) return true;
        std::uint64_t n = 0;
        // The length is checked against what is left before any pointer is formed from it.
        if (!get_u64(rest, n) || n > rest.size()) return false;
        const auto* first = reinterpret_cast<const std::uint8_t*>(rest.data());
        value = io::Json::binary(std::vector<std::uint8_t>(first, first + n), static_cast<std::uint8_t>(bin.subtype() & ~OUT_OF_LINE));
        rest.remove_prefix(n);
        return true;
    }
    if (value.is_structured()) {
        for (io::Json& child : value) {
            if (!give_blobs(child, rest)) return false;
        }
    }
    return true;
}

}  // namespace

std::string encode_value(const io::Json& value) {
    // The walk empties the blobs it meets, so it works on a copy and the caller's tree stays
    // whole.
    io::Json tree = value;
    std::vector<io::Json::binary_t> blobs;
    take_blobs(tree, blobs);
    std::string cbor;
    io::Json::to_cbor(tree, cbor);
    size_t size = 8 + cbor.size();
    for (const auto& b : blobs) size += 8 + b.size();
    std::string out;
    out.reserve(size);
    put_u64(out, cbor.size());
    out += cbor;
    for (const auto& b : blobs) {
        put_u64(out, b.size());
        out.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    return out;
}

std::optional<io::Json> decode_value(std::string_view bytes) {
    std::uint64_t n = 0;
    if (!get_u64(bytes, n) || n > bytes.size()) return std::nullopt;
    const std::string_view cbor = bytes.substr(0, n);
    std::string_view rest = bytes.substr(n);
    // Strict parsing refuses bytes left over after the tree, and errors give a discarded value
    // instead of an exception. Storing tags keeps each blob's subtype, without which no mark would
    // be found.
    io::Json value = io::Json::from_cbor(cbor.begin(), cbor.end(), true, false, io::Json::cbor_tag_handler_t::store);
    // Leftover bytes are refused too: the blobs must use up the input exactly.
    if (value.is_discarded() || !give_blobs(value, rest) || !rest.empty()) return std::nullopt;
    return value;
}

}  // namespace engine::map
