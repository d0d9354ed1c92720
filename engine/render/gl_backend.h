#pragma once
#include <memory>
#include "engine/render/render_backend.h"
namespace engine::render {
class GlBackend : public RenderBackend {
public:
    [[nodiscard]] static std::unique_ptr<GlBackend> create() { return nullptr; }
};
}
