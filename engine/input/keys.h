#pragma once
// Key codes and key positions.
//
// A `Scancode` names where a key sits (its position on a US-layout keyboard, numbered as in
// the USB HID usage table); a `KeyCode` names what the layout produces there: the lower-case
// Unicode character for printable keys, and the position with bit 30 set for the others.
// These are the numbers SDL uses too, so the platform bridge passes them through unchanged,
// and the game can store a key code as a plain whole number in its settings file.

#include <cstdint>
#include <string>
#include <string_view>

namespace engine::input {

using KeyCode = std::int32_t;
using Scancode = std::int32_t;

inline constexpr KeyCode KEY_NONE = 0;
inline constexpr Scancode SCANCODE_NONE = 0;

// Bit that marks a key code made from a position (keys that type no character).
inline constexpr KeyCode KEY_FROM_SCANCODE = 1 << 30;

[[nodiscard]] constexpr KeyCode key_of_scancode(Scancode s) { return s | KEY_FROM_SCANCODE; }

// Keys that type a character.
inline constexpr KeyCode KEY_ENTER = '\r';
inline constexpr KeyCode KEY_ESCAPE = 27;
inline constexpr KeyCode KEY_BACKSPACE = 8;
inline constexpr KeyCode KEY_TAB = '\t';
inline constexpr KeyCode KEY_SPACE = ' ';
inline constexpr KeyCode KEY_DELETE = 127;

// Positions of the keys the game names; letters and digits come from scancode_of_char.
inline constexpr Scancode SCANCODE_ENTER = 40;
inline constexpr Scancode SCANCODE_ESCAPE = 41;
inline constexpr Scancode SCANCODE_BACKSPACE = 42;
inline constexpr Scancode SCANCODE_TAB = 43;
inline constexpr Scancode SCANCODE_SPACE = 44;
inline constexpr Scancode SCANCODE_F1 = 58;  // F2..F12 follow
inline constexpr Scancode SCANCODE_RIGHT = 79;
inline constexpr Scancode SCANCODE_LEFT = 80;
inline constexpr Scancode SCANCODE_DOWN = 81;
inline constexpr Scancode SCANCODE_UP = 82;
inline constexpr Scancode SCANCODE_LEFT_CTRL = 224;
inline constexpr Scancode SCANCODE_LEFT_SHIFT = 225;
inline constexpr Scancode SCANCODE_LEFT_ALT = 226;
inline constexpr Scancode SCANCODE_RIGHT_CTRL = 228;
inline constexpr Scancode SCANCODE_RIGHT_SHIFT = 229;
inline constexpr Scancode SCANCODE_RIGHT_ALT = 230;
// One past the highest position the input tracks.
inline constexpr Scancode SCANCODE_COUNT = 512;

// Keys that type no character.
inline constexpr KeyCode KEY_F1 = key_of_scancode(SCANCODE_F1);
inline constexpr KeyCode KEY_RIGHT = key_of_scancode(SCANCODE_RIGHT);
inline constexpr KeyCode KEY_LEFT = key_of_scancode(SCANCODE_LEFT);
inline constexpr KeyCode KEY_DOWN = key_of_scancode(SCANCODE_DOWN);
inline constexpr KeyCode KEY_UP = key_of_scancode(SCANCODE_UP);
inline constexpr KeyCode KEY_LEFT_CTRL = key_of_scancode(SCANCODE_LEFT_CTRL);
inline constexpr KeyCode KEY_LEFT_SHIFT = key_of_scancode(SCANCODE_LEFT_SHIFT);
inline constexpr KeyCode KEY_LEFT_ALT = key_of_scancode(SCANCODE_LEFT_ALT);
inline constexpr KeyCode KEY_RIGHT_CTRL = key_of_scancode(SCANCODE_RIGHT_CTRL);
inline constexpr KeyCode KEY_RIGHT_SHIFT = key_of_scancode(SCANCODE_RIGHT_SHIFT);
inline constexpr KeyCode KEY_RIGHT_ALT = key_of_scancode(SCANCODE_RIGHT_ALT);

// F1..F12 by number (1..12); KEY_NONE outside.
[[nodiscard]] KeyCode function_key(int number);

// The key code of a letter or digit key ('z' and 'Z' both give the Z key).
[[nodiscard]] KeyCode key_of_char(char c);
// Where a letter or digit sits on a US keyboard; SCANCODE_NONE for other characters.
[[nodiscard]] Scancode scancode_of_char(char c);

// The key a US layout puts at a position; KEY_NONE for a position it leaves empty.
[[nodiscard]] KeyCode us_keycode(Scancode position);
// Where a key sits on a US layout; SCANCODE_NONE when it has no key there.
[[nodiscard]] Scancode us_scancode(KeyCode key);

// The printable name of a key: the upper-case character for keys that type one ("A", "É",
// ";"), else the key's own name ("Space", "Enter", "Shift", "Left", "F1"); "" for KEY_NONE
// and for codes no key has.
[[nodiscard]] std::string key_name(KeyCode key);
// The key whose printable name is `name` (letters in either case); KEY_NONE when none.
[[nodiscard]] KeyCode find_keycode(std::string_view name);

}  // namespace engine::input
