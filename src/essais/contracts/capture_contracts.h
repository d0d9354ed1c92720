#pragma once
// What a capture run asks of the parts that take part in its shots: the nodes of group
// "capture_viewpoint" adapt to each viewpoint before its shot, those of group "capture_menu"
// open the pause menu on a page. And what the loading screen asks of the capture director.

#include <string>

#include "engine/io/json_file.h"

namespace game {

class CaptureViewpointListener {
public:
    static constexpr const char* GROUP = "capture_viewpoint";
    virtual ~CaptureViewpointListener() = default;
    // The viewpoint record as the table or the photo index holds it.
    virtual void apply_viewpoint(const engine::io::Json& vp) = 0;
};

class CaptureMenuListener {
public:
    static constexpr const char* GROUP = "capture_menu";
    virtual ~CaptureMenuListener() = default;
    virtual void open_menu_for_capture(const std::string& page) = 0;
};

// The capture director (node "CaptureDirector"): whether this run takes the viewpoint captures
// ("--capture").
class CaptureRun {
public:
    static constexpr const char* NODE_NAME = "CaptureDirector";
    virtual ~CaptureRun() = default;
    [[nodiscard]] virtual bool takes_captures() const = 0;
};

}  // namespace game
