#pragma once
// Loads a scene on a worker thread: request it, poll its status and progress each frame, and
// take the finished node tree on the main thread. One load per path at a time.

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/node.h"

namespace engine {

enum class LoadStatus { invalid, in_progress, failed, loaded };

class BackgroundLoader {
public:
    // Starts building `path` in the background; false when the path names no scene.
    static bool request(std::string path);
    [[nodiscard]] static LoadStatus status(std::string_view path);
    // 0..1 while loading, 1 once loaded.
    [[nodiscard]] static double progress(std::string_view path);
    // The built scene once loaded (then forgotten), else nullptr. Main thread.
    [[nodiscard]] static std::unique_ptr<Node> take(std::string_view path);
    // Waits for every load in flight and forgets them (shutdown, tests).
    static void clear();
};

}  // namespace engine
