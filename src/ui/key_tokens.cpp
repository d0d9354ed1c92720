/*
 * Turns action tokens inside a text into key names. One left-to-right pass copies plain text,
 * checks each braced name and looks it up, the input map first and the built-in defaults second. A
 * substituted name goes straight to the output and is not scanned again.
 */
#include "src/ui/key_tokens.h"

#include "engine/input/input.h"
#include "src/ui/pause_menu.h"

namespace game {
namespace {

bool is_token(std::string_view name) {
    if (name.empty()) return false;
    for (const char c : name) {
        if (!((c >= 'a' && c <= 'z') || c == '_')) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> KeyTokens::key_of(std::string_view action) {
    // The map has priority: a default name is used only for an action the map lacks.
    if (engine::input::Input::map().has_action(action)) return PauseMenu::key_name(action);
    for (const auto& [name, key] : DEFAULT_NAMES) {
        if (name == action) return std::string(key);
    }
    return std::nullopt;
}

std::string KeyTokens::fill(std::string_view text) {
    if (text.find('{') == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find('{', i);
        if (open == std::string_view::npos) break;
        out.append(text.substr(i, open - i));
        const size_t close = text.find('}', open + 1);
        if (close == std::string_view::npos) {
            // With no closing brace left, resuming at the brace lets the final append copy the
            // tail unchanged, brace included.
            i = open;
            break;
        }
        const std::string_view name = text.substr(open + 1, close - open - 1);
        // "{{x}}" and "{Bonjour}" are not tokens: the brace goes through and scanning resumes after it.
        if (!is_token(name)) {
            out.push_back('{');
            i = open + 1;
            continue;
        }
        const std::optional<std::string> key = key_of(name);
        out.append(key ? std::string_view(*key) : text.substr(open, close - open + 1));
        i = close + 1;
    }
    out.append(text.substr(i));
    return out;
}

}  // namespace game
