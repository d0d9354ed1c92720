/*
 * Turns gzip-compressed JSON files of the data folder into parsed objects, and flat coordinate
 * arrays into world points. read_world_document finds and reads the file, then hands its bytes to
 * decode_world_document, which unpacks, parses and checks the root in that order and stops at the
 * first refusal with nullopt. world_points_flat converts arrays taken from such a document.
 * Nothing here keeps state between calls.
 */
#include "src/systems/world_table.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/compression.h"
#include "engine/io/file_system.h"
#include "engine/os/folders.h"
#include "src/systems/world_json.h"

namespace game {

using engine::io::Json;

namespace {

// The whole city's buildings decompress to a few tens of megabytes; a stream beyond this is damage.
constexpr std::size_t MAX_DOCUMENT_BYTES = std::size_t{512} << 20;

// The path is put in by plain text replacement, not by using the line as a format string, so other
// percent signs stay as written. Only the first "%s" is replaced.
void warn_missing(std::string_view missing_line, const std::string& path) {
    if (missing_line.empty()) return;
    std::string line(missing_line);
    const std::size_t at = line.find("%s");
    if (at != std::string::npos) line.replace(at, 2, path);
    engine::log::warning_line(line);
}

}  // namespace

std::optional<Json> decode_world_document(std::string_view bytes, std::string_view owner, std::string_view path) {
    const std::optional<std::string> text = engine::io::gzip_decompress(bytes, owner, path, MAX_DOCUMENT_BYTES);
    if (!text) {
        engine::log::warning(owner, engine::format("%s illisible (flux gzip)", std::string(path).c_str()));
        return std::nullopt;
    }
    engine::io::JsonParse parsed = engine::io::try_parse_json(*text);
    if (!parsed.value) {
        engine::log::warning(owner, engine::format("%s illisible (%s)", std::string(path).c_str(), parsed.error.c_str()));
        return std::nullopt;
    }
    if (!parsed.value->is_object()) {
        engine::log::warning(owner, engine::format("%s illisible (pas un objet JSON)", std::string(path).c_str()));
        return std::nullopt;
    }
    return std::move(parsed.value);
}

std::string shown_data_path(std::string_view relative) {
    const std::optional<std::filesystem::path> path = engine::os::Folders::data_path(relative);
    return path ? path->string() : std::string(relative);
}

std::optional<Json> read_world_document(std::string_view relative, std::string_view owner, std::string_view missing_line) {
    const std::optional<std::filesystem::path> path = engine::os::Folders::data_path(relative);
    const std::string shown = shown_data_path(relative);
    std::error_code ec;
    // On an error file_size returns the largest value, not 0, so the last test of ec is what
    // catches a size that could not be read.
    if (!path || !std::filesystem::is_regular_file(*path, ec) || std::filesystem::file_size(*path, ec) == 0 || ec) {
        warn_missing(missing_line, shown);
        return std::nullopt;
    }
    const std::optional<std::string> bytes = engine::io::read_file(*path);
    // The file may change between the size test and the read, so emptiness is tested again.
    if (!bytes || bytes->empty()) {
        warn_missing(missing_line, shown);
        return std::nullopt;
    }
    return decode_world_document(*bytes, owner, shown);
}

std::optional<std::vector<glm::dvec2>> world_points_flat(const Json& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<glm::dvec2> out;
    out.reserve(value.size() / 2);
    // Comparing i + 1 with the size avoids the wrap that size() - 1 would give on an empty array,
    // which yields no points. Five values give two points.
    for (std::size_t i = 0; i + 1 < value.size(); i += 2) {
        const Json& lon = value[i];
        const Json& lat = value[i + 1];
        if (!lon.is_number() || !lat.is_number()) return std::nullopt;
        const std::optional<glm::dvec2> p = world_point_in_reach(lon.get<double>(), lat.get<double>());
        // One bad pair refuses the whole array, so a caller never gets an outline with a point
        // silently left out.
        if (!p) return std::nullopt;
        out.push_back(*p);
    }
    return out;
}


}  // namespace game
