#pragma once
// PadKeyboard: an on-screen keyboard panel for typing with a pad (a profile's first name, the
// parental code). AZERTY letters with the French accented ones, or the ten digits for a secret
// or numeric field; its keys are ordinary buttons the pad moves between and presses. "OK"
// closes it and moves on to the next field.

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/containers.h"

namespace engine::ui {
class Button;
class LineEdit;
}  // namespace engine::ui

namespace game {

class PadKeyboard : public engine::ui::PanelContainer {
public:
    static constexpr int COLUMNS = 10;
    static constexpr float KEY_W = 72.0f, KEY_H = 64.0f;  // px, at least
    static constexpr std::string_view BACKSPACE = "⌫";
    static constexpr std::string_view SPACE = "Espace";
    static constexpr std::string_view DONE = "OK";
    static constexpr std::array<std::string_view, 30> LETTERS = {
        "A", "Z", "E", "R", "T", "Y", "U", "I", "O", "P",  //
        "Q", "S", "D", "F", "G", "H", "J", "K", "L", "M",  //
        "W", "X", "C", "V", "B", "N", "É", "È", "Ç", "-"};
    static constexpr std::array<std::string_view, 10> DIGITS = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};

    PadKeyboard();

    // The letters then "Espace", "⌫", "OK" (33 keys), or the digits then "⌫", "OK" (12 keys).
    [[nodiscard]] static std::vector<std::string_view> keys_for(bool digits);
    // The text after pressing `key` (see the file's rules): "⌫" removes the last character,
    // a letter after the first is lower case unless it follows a space or "-", and with a
    // length limit above 0 an addition that would pass it is refused.
    [[nodiscard]] static std::string typed(std::string_view text, std::string_view key, int max_length = 0);

    // Types into `field`: the digits for a secret or numeric field, else the letters; shows the
    // panel and gives the focus to its first key at the end of the frame.
    void open_for(engine::ui::LineEdit* field);
    [[nodiscard]] bool is_open() const;
    // Hides it; with `refocus`, the field still there takes the focus back (end of the frame).
    void close(bool refocus = true);
    // What a key's button does.
    void press(std::string_view key);

    [[nodiscard]] engine::ui::LineEdit* target() const { return target_.get(); }
    [[nodiscard]] engine::ui::Button* key_button(std::string_view key) const;
    [[nodiscard]] size_t key_count() const;

private:
    void set_keys(bool digits);
    void focus_later(engine::ui::Control* control);

    engine::ui::GridContainer* grid_ = nullptr;
    engine::ObjectRef<engine::ui::LineEdit> target_;
    std::map<std::string, engine::ui::Button*, std::less<>> buttons_;
    bool digits_ = false;
    bool built_ = false;
};

}  // namespace game
