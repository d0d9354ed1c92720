/*
 * Loads one data file whole and checks the JSON numbers found in it, giving each refusal back as a
 * value instead of logging it. A caller can run the fields of a row through the range checks and
 * hand the rows it rejects to a RowWarnings, the one part here that logs. That object keeps its
 * counts from row to row, so finish() must come after the last rejected row.
 */
#include "src/systems/data_rows.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/file_system.h"
#include "engine/os/folders.h"

namespace game {

using engine::io::Json;

// Size is tested before the read, so a file over the cap is refused without loading its bytes. A
// name that data_path refuses counts as missing too, with path left empty.
DataFile read_data_file(std::string_view relative, std::size_t max_bytes) {
    DataFile out;
    const auto path = engine::os::Folders::data_path(relative);
    if (path) out.path = path->string();
    std::error_code ec;
    if (!path || !std::filesystem::is_regular_file(*path, ec)) {
        out.missing = true;
        out.error = "fichier absent";
        return out;
    }
    const std::uintmax_t size = std::filesystem::file_size(*path, ec);
    if (ec) {
        out.error = "taille illisible";
        return out;
    }
    if (size > max_bytes) {
        out.error = engine::format("%ju octets, plus que les %zu admis", size, max_bytes);
        return out;
    }
    const std::optional<std::string> text = engine::io::read_file(*path);
    if (!text) {
        out.error = "lecture impossible";
        return out;
    }
    engine::io::JsonParse parsed = engine::io::try_parse_json(*text);
    if (!parsed.value) {
        out.error = parsed.error;
        return out;
    }
    if (!parsed.value->is_object()) {
        out.error = "pas un objet JSON";
        return out;
    }
    out.value = std::move(parsed.value);
    return out;
}

// With bounds 0 to 10, a real 7.9 gives 7, -0.5 gives 0 and 11 gives nothing.
std::optional<std::int64_t> whole_in(const Json& v, std::int64_t lo, std::int64_t hi) {
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        // A negative hi must be caught before the cast, which would turn -1 into the largest
        // unsigned value and let every number through.
        if (hi < 0 || u > static_cast<std::uint64_t>(hi)) return std::nullopt;
        const auto i = static_cast<std::int64_t>(u);
        return i >= lo ? std::optional(i) : std::nullopt;
    }
    if (v.is_number_integer()) {
        const auto i = v.get<std::int64_t>();
        return i >= lo && i <= hi ? std::optional(i) : std::nullopt;
    }
    if (v.is_number_float()) {
        const double t = std::trunc(v.get<double>());
        // Compared as reals first: only a value inside the range is cast. 2^63 itself is
        // outside, and the largest real below it casts exactly.
        if (!(t >= static_cast<double>(lo) && t <= static_cast<double>(hi)) || t >= 9223372036854775808.0) return std::nullopt;
        const auto i = static_cast<std::int64_t>(t);
        // Checked again as integers because a large bound can round when made a double: with hi at
        // 2^53 + 3, the real comparison uses 2^53 + 4 and would admit it.
        return i >= lo && i <= hi ? std::optional(i) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<double> real_in(const Json& v, double lo, double hi) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    if (!(d >= lo && d <= hi)) return std::nullopt;  // NaN fails too
    return d;
}

// With ten rows skipped, eight are named and finish() reports the other two. Rows counted by cap()
// also use up the SHOWN allowance.
void RowWarnings::skip(std::size_t row, std::string_view why) {
    ++skipped_;
    if (skipped_ > SHOWN) {
        ++unnamed_;
        return;
    }
    engine::log::warning(owner_, engine::format("ligne %zu ignorée (%.*s) dans %s", row, static_cast<int>(why.size()), why.data(),
                                                file_.c_str()));
}

void RowWarnings::cap(std::size_t row, std::size_t left, std::string_view what, std::size_t cap) {
    // Added to skipped_ only, so finish() does not count these rows among those it reports.
    skipped_ += static_cast<int>(std::min<std::size_t>(left, 1U << 30));
    if (capped_) return;
    capped_ = true;
    engine::log::warning(owner_, engine::format("%s : plus de %zu %.*s, %zu lignes ignorées à partir de la ligne %zu", file_.c_str(),
                                                cap, static_cast<int>(what.size()), what.data(), left, row));
}

void RowWarnings::finish() {
    if (finished_) return;
    finished_ = true;
    if (unnamed_ > 0) engine::log::warning(owner_, engine::format("%s : %d autres lignes ignorées", file_.c_str(), unnamed_));
}

}  // namespace game
