#pragma once
// MapFingerprint: the built map as text, one line per node of every tile, so that two runs can
// be compared line by line; "--empreinte-carte=PATH" writes it once the whole map is built.

#include <map>
#include <optional>
#include <string>

#include "engine/core/task.h"

namespace engine {
class Node;
class SceneTree;
namespace map {
class MapStreamer;
}
}  // namespace engine

namespace game {

class MapFingerprint {
public:
    using Lines = std::map<std::string, std::string>;

    // Exit code of an automated run whose fingerprint could not be written.
    static constexpr int WRITE_FAILED_EXIT = 5;

    [[nodiscard]] static std::optional<std::string> requested_path();
    // True when no skater spot of any tile still computes its routes.
    [[nodiscard]] static bool settled(const engine::map::MapStreamer& map);
    [[nodiscard]] static engine::Task<bool> wait_settled(engine::SceneTree& tree, int max_ms = 60000);
    [[nodiscard]] static Lines of_tile(const engine::Node& tile);
    [[nodiscard]] static Lines of_map(const engine::map::MapStreamer& map);
    [[nodiscard]] static std::string summary(const Lines& lines);
    [[nodiscard]] static std::string text(const Lines& lines);
    // Writes the file and answers its summary; nullopt, with a warning, when it cannot be written.
    [[nodiscard]] static std::optional<std::string> write(const engine::map::MapStreamer& map, const std::string& path);
    // The node's class name as the file shows it ("MeshInstance3D").
    [[nodiscard]] static std::string class_name(const engine::Node& node);
};

}  // namespace game
