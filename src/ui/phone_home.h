#pragma once
// PhoneHome: the phone's home screen (first node of the group "phone_home"): its app tiles,
// the chosen one, and opening it. The only app so far is the places app "lieux"; the screen
// itself is not drawn yet.

#include <string>
#include <vector>

#include "engine/core/node.h"

namespace game {

class PhoneHome : public engine::Node {
public:
    static constexpr const char* GROUP = "phone_home";
    static constexpr const char* NODE_NAME = "PhoneHome";
    static constexpr const char* PLACES_APP = "lieux";

    struct App {
        std::string id;
        std::string name;
        std::string badge;  // "GPS" on the places app while the guide runs
    };

    PhoneHome();

    // Shows the home screen with its tiles, the selection on the first.
    void open();
    void close() { open_ = false; }
    // Opens the chosen app; false when there is none to open.
    bool activate();

    [[nodiscard]] bool is_open() const { return open_; }

    std::vector<App> shown;
    size_t selected = 0;

protected:
    void _enter_tree() override;

private:
    bool open_ = false;
};

}  // namespace game
