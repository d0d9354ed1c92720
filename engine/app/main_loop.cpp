#include "engine/app/main_loop.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <SDL.h>

#include "engine/audio/audio_server.h"
#include "engine/input/input.h"
#include "engine/input/sdl_input_bridge.h"
#include "engine/jobs/main_thread.h"
#include "engine/jobs/main_thread_queue.h"
#include "engine/os/clock.h"
#include "engine/os/heap.h"
#include "engine/os/machine.h"
#include "engine/physics/physics_world.h"
#include "engine/render/canvas_draw_list.h"
#include "engine/render/render_server.h"
#include "engine/scene2d/canvas_item.h"
#include "engine/scene3d/world3d.h"
#include "engine/ui/canvas.h"

namespace engine {

MainLoop::MainLoop(MainLoopSettings s) : settings_(std::move(s)) {
    os::Heap::limit_arenas();
    jobs::init_main_thread();
    os::Clock::start();
    render::RenderServerSettings rs;
    rs.window_title = settings_.window_title;
    if (!settings_.platform) rs.backend = render::BackendChoice::null;
    render_server_ = std::make_unique<render::RenderServer>(rs);
    if (settings_.platform) {
        // What the game reads of the display and the adapter is what the renderer really got:
        // a display that could not be opened leaves the run headless.
        os::Machine::set_display_driver(std::string(render_server_->display_driver_name()));
        const render::AdapterText adapter = render_server_->adapter();
        if (!adapter.renderer.empty()) {
            os::Machine::set_adapter({adapter.renderer, os::Machine::adapter_kind_from_names(adapter.renderer, adapter.vendor),
                                      adapter.vendor, adapter.version});
        }
    }
    physics_world_ = std::make_unique<physics::PhysicsWorld>();
    World3D::install(render_server_.get(), physics_world_.get());
    canvas_ = std::make_unique<ui::Canvas>();
    draw_list_ = std::make_unique<render::CanvasDrawList>();
    scene_tree_ = std::make_unique<SceneTree>();
    // The world steps once per tick, before the nodes read it and set what moves next; it stands
    // still while the game is paused and follows the time scale.
    scene_tree_->physics_frame.connect([this] {
        const double scale = scene_tree_->get_time_scale();
        if (!scene_tree_->is_paused() && scale > 0) {
            const int64_t start = os::Clock::now_usec();
            physics_world_->step(static_cast<float>(physics::PhysicsWorld::TICK * scale));
            physics_usec_ += os::Clock::now_usec() - start;
        }
    });
    if (settings_.platform) {
        if (SDL_WasInit(SDL_INIT_EVENTS) == 0) SDL_InitSubSystem(SDL_INIT_EVENTS);
        input::sdl::start();
        input_started_ = true;
        render_server_->set_event_callback([](const SDL_Event& e) { input::sdl::feed_sdl_event(e); });
        audio_started_ = audio::AudioServer::start();
    }
}

MainLoop::~MainLoop() {
    // Nodes may still post results while they leave: drop them with the tree.
    scene_tree_.reset();
    jobs::MainThreadQueue::shared().clear();
    if (audio_started_) audio::AudioServer::stop();
    if (input_started_) input::sdl::stop();
    World3D::install(nullptr, nullptr);
    physics_world_.reset();
    render_server_.reset();
}

void MainLoop::pump_events() {
    input::Input::begin_frame();
    if (render_server_->is_gl()) {
        render_server_->pump_events();
        if (render_server_->quit_requested()) scene_tree_->quit(0);
    } else if (input_started_) {
        // No window pumps the queue: do it here, so that pads and an interrupt (SDL turns
        // SIGINT and SIGTERM into a quit event) still reach the game.
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) scene_tree_->quit(0);
            input::sdl::feed_sdl_event(e);
        }
    }
    // The game polls actions; the handlers that want events (look, presses) get each one.
    input::InputEvent event;
    while (input::Input::next_event(event)) input::Input::dispatch(event);
}

namespace {

double ms_between(int64_t from, int64_t to) { return static_cast<double>(to - from) / 1000.0; }

}  // namespace

void MainLoop::draw(double delta) {
    const int64_t start = os::Clock::now_usec();
    canvas_->begin_frame();
    const glm::ivec2 size = render_server_->window_size();
    CanvasItem::draw_all(*scene_tree_, *canvas_, glm::vec2(size));
    canvas_->build(*draw_list_);
    render_server_->set_canvas(draw_list_.get());
    const int64_t built = os::Clock::now_usec();
    render_server_->draw(static_cast<float>(delta));
    times_.canvas = ms_between(start, built);
    times_.render = ms_between(built, os::Clock::now_usec());
}

void MainLoop::frame(double delta) {
    const int64_t start = os::Clock::now_usec();
    pump_events();
    // Results of worker tasks land before the frame's processing reads them.
    jobs::run_main_thread_queue();
    const int64_t queued = os::Clock::now_usec();
    physics_usec_ = 0;
    scene_tree_->iteration(delta);
    const int64_t processed = os::Clock::now_usec();
    if (audio_started_) audio::AudioServer::update();
    draw(delta);
    times_.queue = ms_between(start, queued);
    times_.physics = static_cast<double>(physics_usec_) / 1000.0;
    times_.tree = ms_between(queued, processed) - times_.physics;
    times_.total = ms_between(start, os::Clock::now_usec());
}

int MainLoop::run() {
    const int64_t min_frame_usec = settings_.max_fps > 0 ? static_cast<int64_t>(1e6 / settings_.max_fps) : 0;
    int64_t last = os::Clock::now_usec();
    while (!scene_tree_->quit_requested()) {
        const int64_t now = os::Clock::now_usec();
        const double delta = std::min(static_cast<double>(now - last) * 1e-6, settings_.max_delta);
        last = now;
        frame(delta);
        const int64_t spent = os::Clock::now_usec() - now;
        if (spent < min_frame_usec) std::this_thread::sleep_for(std::chrono::microseconds(min_frame_usec - spent));
    }
    return scene_tree_->exit_code();
}

}  // namespace engine
