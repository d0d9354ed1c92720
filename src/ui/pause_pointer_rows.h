#pragma once
// The options page's device rows: the mouse ("Souris", PausePointerRows), which in turn builds
// the gamepad ("Manette", PausePadRows) and driving ("Conduite", PauseDriveRows) rows. Each
// follows the pause menu's row builder contract: `build` wires every control to its settings
// operation, `refresh` shows the stored values without calling the controls back.

#include <map>
#include <string>
#include <string_view>

namespace engine::ui {
class BoxContainer;
class Control;
class Label;
}  // namespace engine::ui

namespace game {

class PauseMenu;

// A row builder's table of the controls it made, by name.
class PauseRowControls {
public:
    [[nodiscard]] engine::ui::Control* control(std::string_view name) const;
    template <class T>
    [[nodiscard]] T* get(std::string_view name) const {
        return dynamic_cast<T*>(control(name));
    }

protected:
    PauseMenu* menu_ = nullptr;
    std::map<std::string, engine::ui::Control*, std::less<>> controls_;
};

class PausePadRows : public PauseRowControls {
public:
    static constexpr std::string_view USE_NOTE =
        "Auto : dès qu'on s'en sert. Oui : l'aide montre ses boutons tant qu'elle est branchée, et les commandes "
        "tactiles restent cachées. Non : ses boutons et ses sticks sont ignorés.";
    void build(PauseMenu& menu, engine::ui::BoxContainer& body);
    void refresh();
};

class PauseDriveRows : public PauseRowControls {
public:
    static constexpr std::string_view AIDS_NOTE =
        "Arcade : la voiture se rattrape seule (stabilité, contre-braquage, antipatinage). Réaliste : aides "
        "légères, elle glisse si on la brusque.";
    void build(PauseMenu& menu, engine::ui::BoxContainer& body);
    void refresh();
};

class PausePointerRows : public PauseRowControls {
public:
    void build(PauseMenu& menu, engine::ui::BoxContainer& body);
    void refresh();
    [[nodiscard]] PausePadRows& pad() { return pad_; }
    [[nodiscard]] PauseDriveRows& drive() { return drive_; }

private:
    PausePadRows pad_;
    PauseDriveRows drive_;
};

}  // namespace game
