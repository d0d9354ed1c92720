/*
 * Converts between key codes, positions on a US keyboard and printable names. Letters, digits and
 * F-keys are computed from the first position of their run, punctuation comes from a string
 * indexed by position, and the remaining keys come from one constant table. The functions try
 * these sources in turn, so the order of the tests decides which one answers. Nothing here changes
 * at run time, and the player's real layout plays no part.
 */
#include "engine/input/keys.h"

#include <array>
#include <cctype>

#include "engine/core/utf8.h"

namespace engine::input {
namespace {

// One row of the table, searched by code, position or name, with the first hit winning. Row order
// matters where a name appears twice: "Shift" is the name of both shift keys, but looking it up
// gives the left one, whose row comes first.
struct NamedKey {
    Scancode position;
    KeyCode code;
    const char* name;
};

// Keys that type no printable character, with the names the game shows (and translates).
constexpr std::array NAMED_KEYS = {
    NamedKey{SCANCODE_ENTER, KEY_ENTER, "Enter"},
    NamedKey{SCANCODE_ESCAPE, KEY_ESCAPE, "Escape"},
    NamedKey{SCANCODE_BACKSPACE, KEY_BACKSPACE, "Backspace"},
    NamedKey{SCANCODE_TAB, KEY_TAB, "Tab"},
    NamedKey{SCANCODE_SPACE, KEY_SPACE, "Space"},
    NamedKey{57, key_of_scancode(57), "CapsLock"},
    NamedKey{70, key_of_scancode(70), "Print"},
    NamedKey{71, key_of_scancode(71), "ScrollLock"},
    NamedKey{72, key_of_scancode(72), "Pause"},
    NamedKey{73, key_of_scancode(73), "Insert"},
    NamedKey{74, key_of_scancode(74), "Home"},
    NamedKey{75, key_of_scancode(75), "PageUp"},
    NamedKey{76, KEY_DELETE, "Delete"},
    NamedKey{77, key_of_scancode(77), "End"},
    NamedKey{78, key_of_scancode(78), "PageDown"},
    NamedKey{SCANCODE_RIGHT, KEY_RIGHT, "Right"},
    NamedKey{SCANCODE_LEFT, KEY_LEFT, "Left"},
    NamedKey{SCANCODE_DOWN, KEY_DOWN, "Down"},
    NamedKey{SCANCODE_UP, KEY_UP, "Up"},
    NamedKey{83, key_of_scancode(83), "NumLock"},
    NamedKey{84, key_of_scancode(84), "Kp Divide"},
    NamedKey{85, key_of_scancode(85), "Kp Multiply"},
    NamedKey{86, key_of_scancode(86), "Kp Subtract"},
    NamedKey{87, key_of_scancode(87), "Kp Add"},
    NamedKey{88, key_of_scancode(88), "Kp Enter"},
    NamedKey{89, key_of_scancode(89), "Kp 1"},
    NamedKey{90, key_of_scancode(90), "Kp 2"},
    NamedKey{91, key_of_scancode(91), "Kp 3"},
    NamedKey{92, key_of_scancode(92), "Kp 4"},
    NamedKey{93, key_of_scancode(93), "Kp 5"},
    NamedKey{94, key_of_scancode(94), "Kp 6"},
    NamedKey{95, key_of_scancode(95), "Kp 7"},
    NamedKey{96, key_of_scancode(96), "Kp 8"},
    NamedKey{97, key_of_scancode(97), "Kp 9"},
    NamedKey{98, key_of_scancode(98), "Kp 0"},
    NamedKey{99, key_of_scancode(99), "Kp Period"},
    NamedKey{101, key_of_scancode(101), "Menu"},
    NamedKey{SCANCODE_LEFT_CTRL, KEY_LEFT_CTRL, "Ctrl"},
    NamedKey{SCANCODE_LEFT_SHIFT, KEY_LEFT_SHIFT, "Shift"},
    NamedKey{SCANCODE_LEFT_ALT, KEY_LEFT_ALT, "Alt"},
    NamedKey{227, key_of_scancode(227), "Meta"},
    NamedKey{SCANCODE_RIGHT_CTRL, KEY_RIGHT_CTRL, "Ctrl"},
    NamedKey{SCANCODE_RIGHT_SHIFT, KEY_RIGHT_SHIFT, "Shift"},
    NamedKey{SCANCODE_RIGHT_ALT, KEY_RIGHT_ALT, "Alt"},
    NamedKey{231, key_of_scancode(231), "Meta"},
};

constexpr Scancode LETTER_A = 4;   // A..Z follow in order
constexpr Scancode DIGIT_1 = 30;   // 1..9 follow, then 0
constexpr Scancode DIGIT_0 = 39;

// The punctuation row of a US keyboard, from position 45 to 56 (50 is a non-US key).
constexpr std::string_view US_PUNCTUATION = "-=[]\\#;'`,./";
// Position minus this is the index in US_PUNCTUATION: ';' has index 6, so it sits at 51. Index 5
// only fills the gap for position 50, and both conversions skip it.
constexpr Scancode FIRST_PUNCTUATION = 45;

const NamedKey* named_by_code(KeyCode key) {
    for (const NamedKey& k : NAMED_KEYS) {
        if (k.code == key) return &k;
    }
    return nullptr;
}

// The one code point `text` holds, or 0 when it holds none or several (or bad UTF-8).
char32_t single_code_point(std::string_view text) {
    if (text.empty()) return 0;
    size_t next = 0;
    bool valid = true;
    const char32_t c = utf8::decode_at(text, 0, next, &valid);
    // Decoding must end exactly at the end of the text: "ab" leaves one byte over and gives 0.
    return valid && next == text.size() ? c : 0;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // The casts matter: std::tolower is undefined for negative values, which a plain char may
        // hold for UTF-8 bytes.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

KeyCode function_key(int number) {
    if (number < 1 || number > 12) return KEY_NONE;
    // 1 gives position 58 and 12 gives 69, each with bit 30 set.
    return key_of_scancode(SCANCODE_F1 + number - 1);
}

KeyCode key_of_char(char c) {
    const auto u = static_cast<unsigned char>(c);
    // From 0x80 up, a char is only a piece of a UTF-8 sequence, not a character.
    if (u >= 0x80) return KEY_NONE;
    return static_cast<KeyCode>(utf8::to_lower(u));
}

Scancode scancode_of_char(char c) {
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower >= 'a' && lower <= 'z') return LETTER_A + (lower - 'a');
    if (lower >= '1' && lower <= '9') return DIGIT_1 + (lower - '1');
    // 0 sits after 9 on the keyboard but before 1 in ASCII, so the run above cannot cover it.
    if (lower == '0') return DIGIT_0;
    return SCANCODE_NONE;
}

KeyCode us_keycode(Scancode position) {
    if (position >= LETTER_A && position < LETTER_A + 26) return 'a' + (position - LETTER_A);
    if (position >= DIGIT_1 && position < DIGIT_0) return '1' + (position - DIGIT_1);
    if (position == DIGIT_0) return '0';
    // Signed on purpose: position 40 gives −5, fails the range test and goes on to the table,
    // which holds Enter.
    const Scancode punctuation = position - FIRST_PUNCTUATION;
    if (punctuation >= 0 && punctuation < static_cast<Scancode>(US_PUNCTUATION.size())) {
        return punctuation == 5 ? KEY_NONE : US_PUNCTUATION[static_cast<size_t>(punctuation)];
    }
    if (position >= SCANCODE_F1 && position < SCANCODE_F1 + 12) return key_of_scancode(position);
    for (const NamedKey& k : NAMED_KEYS) {
        if (k.position == position) return k.code;
    }
    return KEY_NONE;
}

Scancode us_scancode(KeyCode key) {
    if (key >= 'a' && key <= 'z') return LETTER_A + (key - 'a');
    if (key >= 'A' && key <= 'Z') return LETTER_A + (key - 'A');
    if (key >= '1' && key <= '9') return DIGIT_1 + (key - '1');
    if (key == '0') return DIGIT_0;
    // The bound keeps the cast to char from dropping bits: U+012D would turn into 0x2D and pass
    // for '-'.
    if (key > 0 && key < 0x80) {
        const size_t at = US_PUNCTUATION.find(static_cast<char>(key));
        if (at != std::string_view::npos && at != 5) return FIRST_PUNCTUATION + static_cast<Scancode>(at);
    }
    // The table comes first because some of its codes, such as Enter's, are plain characters
    // without bit 30. Codes not listed but carrying the bit, such as F1's, give their position
    // once it is cleared.
    if (const NamedKey* named = named_by_code(key)) return named->position;
    if ((key & KEY_FROM_SCANCODE) != 0) return key & ~KEY_FROM_SCANCODE;
    return SCANCODE_NONE;
}

std::string key_name(KeyCode key) {
    if (key == KEY_NONE) return {};
    // Asked before the printable path, or Space would be named " " and Delete would give a control
    // character.
    if (const NamedKey* named = named_by_code(key)) return named->name;
    if ((key & KEY_FROM_SCANCODE) != 0) {
        const Scancode position = key & ~KEY_FROM_SCANCODE;
        // Position 62 gives 62 − 58 + 1, so "F5".
        if (position >= SCANCODE_F1 && position < SCANCODE_F1 + 12) {
            return "F" + std::to_string(position - SCANCODE_F1 + 1);
        }
        return {};
    }
    if (key < 32 || key > 0x10FFFF) return {};
    std::string name;
    utf8::append(name, utf8::to_upper(static_cast<char32_t>(key)));
    return name;
}

KeyCode find_keycode(std::string_view name) {
    for (const NamedKey& k : NAMED_KEYS) {
        if (equals_ignoring_case(name, k.name)) return k.code;
    }
    // A lone "F" is too short for this branch and falls through to the letter F.
    if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f')) {
        int number = 0;
        for (const char c : name.substr(1)) {
            if (c < '0' || c > '9') return KEY_NONE;
            number = number * 10 + (c - '0');
            // Stopping here also keeps a long run of digits from overflowing the int.
            if (number > 12) return KEY_NONE;
        }
        return function_key(number);
    }
    const char32_t c = single_code_point(name);
    // Covers the 0 that stands for no single character, the control characters, and the space,
    // which is found only as "Space".
    if (c <= 32) return KEY_NONE;
    return static_cast<KeyCode>(utf8::to_lower(c));
}

}  // namespace engine::input
