#pragma once
// A null renderer installed as the world's, to read the global shader parameters set.

#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <variant>

#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"

namespace game {

class NullRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::render::RenderServerSettings settings;
        settings.backend = engine::render::BackendChoice::null;
        server = std::make_unique<engine::render::RenderServer>(settings);
        engine::World3D::install(server.get(), nullptr);
    }
    void TearDown() override { engine::World3D::install(nullptr, nullptr); }

    // The global's value of type T, or `missing` when it is unset or of another type.
    template <class T>
    [[nodiscard]] T global(std::string_view name, T missing) const {
        const engine::render::ShaderValue* value = server->global_shader_parameter_get(name);
        return value && std::holds_alternative<T>(*value) ? std::get<T>(*value) : missing;
    }

    std::unique_ptr<engine::render::RenderServer> server;
};

}  // namespace game
