#pragma once
// Scenes by path ("scenes/main", "scenes/npcs/pnj_cadre"): each is a C++ factory that builds a
// fresh node tree. Areas register their scenes at start-up; instantiating an unknown path
// gives nullptr, which callers treat as an unreadable scene.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.h"

namespace engine {

// Builds the scene. Runs on a loader thread for background loads, so it only builds nodes
// and reads files: it must not touch a scene tree.
using SceneFactory = std::function<std::unique_ptr<Node>()>;

class SceneRegistry {
public:
    // Adds or replaces the factory for `path`. Main thread, before loading starts.
    static void add(std::string path, SceneFactory factory);
    static void remove(std::string_view path);
    [[nodiscard]] static bool has(std::string_view path);
    // A new instance, or nullptr when no scene has that path.
    [[nodiscard]] static std::unique_ptr<Node> instantiate(std::string_view path);
    [[nodiscard]] static std::vector<std::string> paths();
    static void clear();
};

}  // namespace engine
