/*
 * Input events edit text_, and drawing reads it back through shown_text(), which picks the text,
 * the dots or the placeholder. Typed and assigned text both pass through cut(), so the length
 * limit holds on either path. Only gui_input() emits text_changed; set_text() and set_max_length()
 * change the text silently. Text is UTF-8, and cutting, deleting and masking work on whole
 * characters rather than bytes.
 */
#include "engine/ui/line_edit.h"

#include <cmath>

#include "engine/core/utf8.h"
#include "engine/ui/label.h"

namespace engine::ui {

using input::EventKind;

namespace {

// `text` cut to `chars` characters (0: uncut).
std::string cut(std::string text, int chars) {
    if (chars <= 0) return text;
    size_t i = 0;
    for (int n = 0; n < chars && i < text.size(); ++n) {
        size_t next = i;
        (void)utf8::decode_at(text, i, next);
        // Moves on by at least one byte, so a spot where the decoder does not advance cannot stall
        // the loop.
        i = next > i ? next : i + 1;
    }
    text.resize(std::min(i, text.size()));
    return text;
}

}  // namespace

LineEdit::LineEdit(std::string name) : Control(std::move(name)) {
    set_focus_mode(FocusMode::all);
    // The kind is read when focus arrives, so one set while the field is focused counts from the
    // next focus.
    focus_entered.connect(this, [this] { VirtualKeyboard::request(keyboard_); });
    focus_exited.connect(this, [] { VirtualKeyboard::dismiss(); });
}

LineEdit::~LineEdit() = default;

void LineEdit::set_text(std::string text) { text_ = cut(std::move(text), max_length_); }

void LineEdit::set_max_length(int chars) {
    max_length_ = chars < 0 ? 0 : chars;
    text_ = cut(std::move(text_), max_length_);
}

const std::string& LineEdit::shown_text() const {
    if (text_.empty()) return placeholder_;
    if (!secret_) return text_;
    const size_t n = utf8::length(text_);
    static constexpr std::string_view DOT = "\u2022";
    // A dot takes three bytes in UTF-8, so the byte size alone tells whether the count still fits:
    // four characters need 12.
    if (dots_.size() != n * DOT.size()) {
        dots_.clear();
        for (size_t i = 0; i < n; ++i) dots_ += DOT;
    }
    return dots_;
}

bool LineEdit::gui_input(const input::InputEvent& e) {
    // Handled before the focus check, so a click on an unfocused field is consumed too.
    if (e.kind == EventKind::mouse_button) return e.mouse_button == input::MouseButton::left;
    if (!has_focus()) return false;
    if (e.kind == EventKind::text) {
        std::string typed;
        for (size_t i = 0; i < e.text.size();) {
            size_t next = i;
            const char32_t c = utf8::decode_at(e.text, i, next);
            i = next > i ? next : i + 1;
            if (c < 0x20 || c == 0x7f) continue;  // no control characters in a field
            // Only ASCII digits pass: a sign or a decimal point is dropped as well.
            if (keyboard_ == KeyboardKind::number && (c < U'0' || c > U'9')) continue;
            utf8::append(typed, c);
        }
        if (typed.empty()) return true;
        const std::string before = text_;
        text_ = cut(text_ + typed, max_length_);
        // At the limit the cut removes what was typed ("abc" plus "d" at 3 stays "abc"), and no
        // signal goes out.
        if (text_ != before) text_changed.emit(text_);
        return true;
    }
    if (e.kind == EventKind::key && e.pressed) {
        if (e.keycode == input::KEY_BACKSPACE) {
            if (!text_.empty()) {
                // Steps back over continuation bytes (10xxxxxx) to the lead byte, so a two-byte
                // character goes as a whole.
                size_t end = text_.size() - 1;
                while (end > 0 && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) --end;
                text_.resize(end);
                text_changed.emit(text_);
            }
            return true;
        }
        if (e.keycode == input::KEY_ENTER && !e.echo) {
            text_submitted.emit(text_);
            return true;
        }
        // A key that types a character comes again as text: the key itself stays here.
        return e.unicode >= 0x20;
    }
    return false;
}

glm::vec2 LineEdit::content_minimum_size() const {
    const StyleBox* box = theme_style_box("normal");
    const float size = theme_constant("font_size", Label::DEFAULT_SIZE);
    // The text's length plays no part, so typing does not change the minimum size.
    glm::vec2 s(64.0f, std::ceil(font().metrics(size).line_height));
    if (box) s += glm::vec2(box->padding[0] + box->padding[2], box->padding[1] + box->padding[3]);
    return s;
}

void LineEdit::draw(Canvas& canvas, float opacity) {
    const StyleBox* box = theme_style_box(has_focus() ? "focus" : "normal");
    if (!box) box = theme_style_box("normal");
    if (box) draw_style_box(canvas, *box, rect(), opacity);
    const Rect inner = inside_padding(box, rect());
    const float size = theme_constant("font_size", Label::DEFAULT_SIZE);
    const FontMetrics fm = font().metrics(size);
    const Color c = text_.empty() ? theme_color("font_placeholder_color", {1, 1, 1, 0.5f})
                                  : theme_color("font_color", {1, 1, 1, 1});
    canvas.push_clip(inner);
    // The text is placed by its baseline: with 30 px of height, a 20 px line and an ascent of 15,
    // it lies 5 + 15 = 20 px down.
    canvas.text(font(), {inner.x, inner.y + (inner.height - fm.line_height) * 0.5f + fm.ascent}, shown_text(),
                {.size = size, .color = c.with_alpha(c.a * opacity)});
    canvas.pop_clip();
}

}  // namespace engine::ui
