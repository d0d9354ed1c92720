#pragma once
// Reading the rows of the city's prepared data files (road graph, street names, parking places):
// the file read whole up to a size cap and parsed by the bounded JSON reader, numbers checked
// finite and within their type, and the rows that fail named in warnings, the first few one by
// one and the rest counted, so that one damaged file never floods the log.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/io/json_file.h"

namespace game {

// What reading a data file gave.
struct DataFile {
    std::optional<engine::io::Json> value;  // the parsed file; nullopt when refused
    std::string error;                      // why it was refused ("" when read)
    bool missing = false;                   // the file does not exist
    std::string path;                       // where it was looked for ("" for a refused name)
};

// Reads `relative` in the data folder and parses it. Refuses, with the reason, a missing file,
// one larger than `max_bytes`, damaged JSON (nesting included) and JSON that is not an object.
// Logs nothing: the caller words its warning.
[[nodiscard]] DataFile read_data_file(std::string_view relative, std::size_t max_bytes);

// A whole number in [lo, hi]; a JSON real is truncated. Nullopt for anything else (a real out
// of range or not finite included), before any cast.
[[nodiscard]] std::optional<std::int64_t> whole_in(const engine::io::Json& v, std::int64_t lo, std::int64_t hi);
// A finite number in [lo, hi]; nullopt otherwise.
[[nodiscard]] std::optional<double> real_in(const engine::io::Json& v, double lo, double hi);

// The warnings of one file's rejected rows: "<owner> : ligne %d ignorée (<why>) dans <file>" for
// the first SHOWN rows, then one count of the others at finish(). A cap reached is said once.
class RowWarnings {
public:
    static constexpr int SHOWN = 8;

    RowWarnings(std::string_view owner, std::string_view file) : owner_(owner), file_(file) {}
    RowWarnings(const RowWarnings&) = delete;
    RowWarnings& operator=(const RowWarnings&) = delete;
    ~RowWarnings() { finish(); }

    // Row `row` (from 0, in file order) is skipped.
    void skip(std::size_t row, std::string_view why);
    // The `left` rows from `row` on are skipped, since `what` would pass its cap there.
    void cap(std::size_t row, std::size_t left, std::string_view what, std::size_t cap);
    // Logs the count of the rows skipped but not named; once.
    void finish();
    [[nodiscard]] int skipped() const { return skipped_; }

private:
    std::string owner_;
    std::string file_;
    int skipped_ = 0;
    int unnamed_ = 0;
    bool capped_ = false;
    bool finished_ = false;
};

}  // namespace game
