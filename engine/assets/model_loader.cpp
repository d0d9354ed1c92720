/*
 * Wraps ModelReader in a blocking call and a background one. The background call runs the blocking
 * one on a worker, then posts the scene and the error text to the main thread, where the callback
 * runs.
 */
#include "engine/assets/model_loader.h"

#include "engine/assets/model_reader.h"
#include "engine/jobs/main_thread_queue.h"
#include "engine/jobs/worker_pool.h"

namespace engine::assets {

// `error` is written only on failure; a reused string keeps its old text on success.
std::shared_ptr<ModelScene> ModelLoader::load_now(std::string_view relative, std::string* error) {
    ModelReadResult r = ModelReader::read(relative);
    if (!r) {
        if (error) *error = std::move(r.error);
        return nullptr;
    }
    return std::make_shared<ModelScene>(std::move(r.model));
}

jobs::TaskHandle ModelLoader::load(std::string relative, ModelDone done) {
    const std::string name = "modèle " + relative;
    // `name` is built before this line because the capture moves `relative` away; `mutable` lets
    // the job move `done` on to the main thread.
    return jobs::WorkerPool::shared().submit(name, [relative = std::move(relative), done = std::move(done)]() mutable {
        std::string error;
        std::shared_ptr<ModelScene> scene = load_now(relative, &error);
        jobs::post_to_main([scene = std::move(scene), error = std::move(error), done = std::move(done)]() mutable {
            if (done) done(std::move(scene), error);
        });
    });
}

}  // namespace engine::assets
