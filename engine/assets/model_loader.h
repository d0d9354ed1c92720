#pragma once
// Loading models from the data folder: the file is read on the game's worker pool (the one
// the background loader runs scenes on) and the ready ModelScene is handed to the main thread.
// A missing, refused or broken file gives a null scene and the reason; the loader itself
// logs nothing, so the caller's own warning is the only one.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/model_scene.h"
#include "engine/jobs/task_handle.h"

namespace engine::assets {

// Runs on the main thread: `scene` is null when the file could not be read, `error` says why.
using ModelDone = std::function<void(std::shared_ptr<ModelScene> scene, const std::string& error)>;

class ModelLoader {
public:
    // Reads `relative` (inside the data folder) on a worker; `done` is posted to the main-thread
    // queue. `done` may outlive what asked for it: capture weak handles.
    static jobs::TaskHandle load(std::string relative, ModelDone done);
    // Reads on the calling thread (any thread): a worker's own job, tools, tests.
    [[nodiscard]] static std::shared_ptr<ModelScene> load_now(std::string_view relative, std::string* error = nullptr);
};

}  // namespace engine::assets
