/*
 * Edits a line edit through a grid of buttons. Opening stores a reference to the field and picks
 * the key set; each button then calls press, which has typed compute the new text and writes it
 * back. The field is looked up again at every press, so once it is gone a press does nothing.
 * Focus requests go through the scene tree's deferred calls when there is a tree.
 */
#include "src/ui/pad_keyboard.h"

#include "engine/core/scene_tree.h"
#include "engine/core/utf8.h"
#include "engine/ui/button.h"
#include "engine/ui/focus.h"
#include "engine/ui/line_edit.h"

namespace game {

namespace ui = engine::ui;

PadKeyboard::PadKeyboard() : ui::PanelContainer("PadKeyboard") {
    set_theme_type_variation("MenuPanel");
    grid_ = emplace_child<ui::GridContainer>(COLUMNS, "Touches");
    grid_->set_theme_type_variation("PadKeyboardGrid");
    set_visible(false);
}

std::vector<std::string_view> PadKeyboard::keys_for(bool digits) {
    std::vector<std::string_view> out;
    if (digits) {
        out.assign(DIGITS.begin(), DIGITS.end());
    } else {
        out.assign(LETTERS.begin(), LETTERS.end());
        out.push_back(SPACE);
    }
    out.push_back(BACKSPACE);
    out.push_back(DONE);
    return out;
}

std::string PadKeyboard::typed(std::string_view text, std::string_view key, int max_length) {
    std::string out(text);
    if (key == BACKSPACE) {
        if (out.empty()) return out;
        // Back to the start of the last character.
        size_t i = out.size() - 1;
        while (i > 0 && (static_cast<unsigned char>(out[i]) & 0xC0) == 0x80) --i;
        // Bytes of the form 10xxxxxx continue a UTF-8 character: for "CÉ" (43 C3 89) the scan
        // moves from index 2 to 1 and the cut leaves "C".
        out.resize(i);
        return out;
    }
    if (key == DONE) return out;
    std::string add = key == SPACE ? std::string(" ") : std::string(key);
    // After "Jean-" the key "M" stays a capital, then "A" becomes "a".
    if (engine::utf8::length(add) == 1 && !out.empty() && !out.ends_with(' ') && !out.ends_with('-')) {
        std::string lower;
        for (const char32_t c : engine::utf8::decode(add)) engine::utf8::append(lower, engine::utf8::to_lower(c));
        add = std::move(lower);
    }
    // Counted in characters, not bytes: with a limit of 3, "Zoé" (four bytes) is full and refuses
    // a further letter.
    if (max_length > 0 && engine::utf8::length(out) + engine::utf8::length(add) > static_cast<size_t>(max_length)) {
        return out;
    }
    return out + add;
}

void PadKeyboard::set_keys(bool digits) {
    // digits_ starts false, so without built_ a first request for letters would look already done.
    if (built_ && digits == digits_) return;
    built_ = true;
    digits_ = digits;
    while (grid_->child_count() > 0) grid_->remove_child(grid_->child(grid_->child_count() - 1));
    // The map holds plain pointers to the buttons just removed, so it is emptied before the new
    // set fills it.
    buttons_.clear();
    for (const std::string_view key : keys_for(digits)) {
        auto* b = grid_->emplace_child<ui::Button>(std::string(key), "Touche");
        b->set_custom_minimum_size({KEY_W, KEY_H});
        const std::string name(key);
        b->pressed.connect(this, [this, name] { press(name); });
        buttons_[name] = b;
    }
}

void PadKeyboard::focus_later(ui::Control* control) {
    // The control may be destroyed before the deferred call runs, hence a reference checked at
    // that moment.
    const engine::ObjectRef<ui::Control> ref(control);
    if (engine::SceneTree* t = tree()) {
        t->call_deferred(this, [ref] {
            if (ui::Control* c = ref.get()) c->grab_focus();
        });
    } else if (control) {
        control->grab_focus();
    }
}

void PadKeyboard::open_for(ui::LineEdit* field) {
    if (!field) return;
    target_ = engine::ObjectRef<ui::LineEdit>(field);
    set_keys(field->secret() || field->keyboard_kind() == ui::KeyboardKind::number);
    set_visible(true);
    focus_later(grid_->child_control(0));
}

bool PadKeyboard::is_open() const { return is_visible() && target_.alive(); }

void PadKeyboard::close(bool refocus) {
    set_visible(false);
    ui::LineEdit* field = target_.get();
    target_ = {};
    if (refocus && field) focus_later(field);
}

void PadKeyboard::press(std::string_view key) {
    ui::LineEdit* field = target_.get();
    if (!field) return;
    if (key == DONE) {
        // The next field in focus order; hidden first, so that it is none of this panel's keys.
        set_visible(false);
        ui::Control* next = ui::Focus::neighbour(field, ui::FocusDirection::next);
        // close asks for the focus to return to the field; the request for the next field comes
        // after it, and with no other field the return stands.
        close(true);
        if (next && next != field) focus_later(next);
        return;
    }
    const std::string before = field->text();
    field->set_text(typed(before, key, field->max_length()));
    // A refused key, or "⌫" on empty text, leaves the text equal and emits nothing.
    if (field->text() != before) field->text_changed.emit(field->text());
}

ui::Button* PadKeyboard::key_button(std::string_view key) const {
    const auto it = buttons_.find(key);
    return it == buttons_.end() ? nullptr : it->second;
}

size_t PadKeyboard::key_count() const { return buttons_.size(); }

}  // namespace game
