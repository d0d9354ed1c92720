#pragma once
// GLSL 330 sources of the GL back end. The scene program is assembled from a prelude, the
// material's declarations and statement blocks, and a stage epilogue.

namespace engine::render::glsl {

extern const char* const FRAME_BLOCK;       // uniform blocks shared by every scene program
extern const char* const SCENE_VERTEX_HEAD;
extern const char* const SCENE_VERTEX_MAIN_BEGIN;
extern const char* const SCENE_VERTEX_MAIN_END;
extern const char* const SCENE_FRAGMENT_HEAD;  // lighting, shadows, fog
extern const char* const SCENE_FRAGMENT_MAIN_BEGIN;
extern const char* const SCENE_FRAGMENT_MAIN_END;
extern const char* const STANDARD_DECLARATIONS;
extern const char* const STANDARD_FRAGMENT;

extern const char* const FULLSCREEN_VERTEX;
extern const char* const SKY_FRAGMENT;
extern const char* const GLOW_DOWNSAMPLE_FRAGMENT;
extern const char* const GLOW_BLUR_FRAGMENT;
extern const char* const GLOW_BLUR_BOTH_FRAGMENT;
extern const char* const GLOW_BLUR_HALVE_FRAGMENT;
extern const char* const TONEMAP_FRAGMENT;
extern const char* const FXAA_FRAGMENT;
extern const char* const CANVAS_VERTEX;
extern const char* const CANVAS_FRAGMENT;

}  // namespace engine::render::glsl
