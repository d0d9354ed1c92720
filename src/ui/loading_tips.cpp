/*
 * Splits the fixed tips into text parts and action parts and turns them into the strings shown.
 * Parsing looks up the key name through tip_glyph, and plain() joins the parts again. The rotation
 * state is a timer and an index, and the text is parsed anew at each tip_text call.
 */
#include "src/ui/loading_tips.h"

#include "src/services/key_bindings.h"

namespace game {

namespace {

bool token_char(char c) { return (c >= 'a' && c <= 'z') || c == '_'; }

std::string plain(const std::vector<TipPart>& parts) {
    std::string out;
    for (const TipPart& p : parts) out += p.action.empty() ? p.text : p.glyph;
    return out;
}

}  // namespace

std::vector<TipPart> LoadingTips::parse(std::string_view tip) {
    std::vector<TipPart> out;
    std::string text;
    size_t i = 0;
    while (i < tip.size()) {
        if (tip[i] == '{') {
            size_t j = i + 1;
            while (j < tip.size() && token_char(tip[j])) ++j;
            // At least one lower-case letter or underscore must stand between the braces, so
            // "{jump} devant" gives the action jump and the text " devant", while "{}" or "{Jump}"
            // is copied as plain text.
            if (j < tip.size() && tip[j] == '}' && j > i + 1) {
                if (!text.empty()) out.push_back({std::move(text), {}, {}});
                text.clear();
                const std::string action(tip.substr(i + 1, j - i - 1));
                out.push_back({{}, action, tip_glyph(action)});
                i = j + 1;
                continue;
            }
        }
        text += tip[i++];
    }
    if (!text.empty()) out.push_back({std::move(text), {}, {}});
    return out;
}

std::vector<std::vector<TipPart>> LoadingTips::tip_parts() {
    std::vector<std::vector<TipPart>> out;
    for (const std::string_view t : TIPS) out.push_back(parse(t));
    return out;
}

std::string LoadingTips::tip_glyph(std::string_view action) { return KeyBindings::action_key_name(action); }

std::vector<std::string> LoadingTips::tips() {
    std::vector<std::string> out;
    for (const auto& parts : tip_parts()) out.push_back(plain(parts));
    return out;
}

void LoadingTips::advance(double delta) {
    time_ += delta;
    // One call moves on by one tip at most, and the time past TIP_SECONDS is dropped.
    if (time_ <= TIP_SECONDS) return;
    time_ = 0.0;
    index_ = (index_ + 1) % static_cast<int>(TIPS.size());
}

std::string LoadingTips::tip_text() const { return plain(parse(TIPS[static_cast<size_t>(index_)])); }

}  // namespace game
