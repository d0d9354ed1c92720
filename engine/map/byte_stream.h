#pragma once
// Little-endian byte writing and bounds-checked reading for the tile body: LEB128 whole
// numbers, zig-zag signed numbers, single bytes and 32-bit reals. A reader that runs past its
// end, or meets a number longer than ten bytes, stays failed and answers zeros from then on.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace engine::map {

class ByteWriter {
public:
    void u8(std::uint8_t v) { bytes_.push_back(static_cast<char>(v)); }
    void varuint(std::uint64_t v) {
        while (v >= 0x80U) {
            u8(static_cast<std::uint8_t>(v | 0x80U));
            v >>= 7U;
        }
        u8(static_cast<std::uint8_t>(v));
    }
    void varint(std::int64_t v) {
        varuint((static_cast<std::uint64_t>(v) << 1U) ^ static_cast<std::uint64_t>(v >> 63));
    }
    void f32(float v) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
    void text(std::string_view s) {
        varuint(s.size());
        bytes_.append(s);
    }
    [[nodiscard]] const std::string& data() const { return bytes_; }
    [[nodiscard]] std::string take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

class ByteReader {
public:
    explicit ByteReader(std::string_view data) : bytes_(data) {}

    [[nodiscard]] std::uint8_t u8() {
        if (pos_ >= bytes_.size()) {
            failed_ = true;
            return 0;
        }
        return static_cast<std::uint8_t>(bytes_[pos_++]);
    }
    [[nodiscard]] std::uint64_t varuint() {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 70; shift += 7) {
            const std::uint8_t b = u8();
            if (failed_) return 0;
            v |= static_cast<std::uint64_t>(b & 0x7FU) << shift;
            if ((b & 0x80U) == 0) return v;
        }
        failed_ = true;
        return 0;
    }
    [[nodiscard]] std::int64_t varint() {
        const std::uint64_t u = varuint();
        return static_cast<std::int64_t>((u >> 1U) ^ (~(u & 1U) + 1U));
    }
    [[nodiscard]] float f32() {
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(u8()) << (8 * i);
        float v = 0.0F;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    [[nodiscard]] std::string text() {
        const std::uint64_t n = varuint();
        if (failed_ || n > remaining()) {
            failed_ = true;
            return {};
        }
        std::string s(bytes_.substr(pos_, n));
        pos_ += n;
        return s;
    }
    // A count of elements that each take at least `min_bytes`: refused (the reader fails)
    // when the rest of the data could not hold that many, so that no damaged count makes a
    // huge allocation.
    [[nodiscard]] std::size_t count(std::size_t min_bytes = 1) {
        const std::uint64_t n = varuint();
        if (failed_ || n > remaining() / (min_bytes == 0 ? 1 : min_bytes)) {
            failed_ = true;
            return 0;
        }
        return static_cast<std::size_t>(n);
    }
    // Marks the data as damaged (a reference that points nowhere, for instance).
    void fail() { failed_ = true; }
    [[nodiscard]] std::size_t remaining() const { return bytes_.size() - pos_; }
    [[nodiscard]] bool ok() const { return !failed_; }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

}  // namespace engine::map
