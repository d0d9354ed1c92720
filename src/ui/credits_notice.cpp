/*
 * Puts the data attribution on the loading screen in two stages. Entering the tree under a
 * LoadingScreen fills the text and defers join_root(), which moves the node into the screen's root
 * control, sets its place and makes it visible. The parent test in _enter_tree() keeps an entry
 * under another kind of parent from starting the move again.
 */
#include "src/ui/credits_notice.h"

#include "engine/core/scene_tree.h"
#include "engine/ui/theme.h"
#include "src/ui/credits_data.h"
#include "src/ui/loading_screen.h"

namespace game {

namespace ui = engine::ui;

namespace {

// White at 82 %, with a black outline of 5 px at 70 %.
std::shared_ptr<const ui::Theme> notice_theme() {
    // Parsed at the first call, then shared by later notices.
    static const std::shared_ptr<const ui::Theme> theme = ui::Theme::parse(
        R"({"types": {"Label": {"font_color": "#ffffffd1", "font_size": 22, "outline_size": 5,
                                "font_outline_color": "#000000b3"}}})",
        "CreditsNotice");
    return theme;
}

}  // namespace

CreditsNotice::CreditsNotice() : Label("", "CreditsNotice") {
    set_theme(notice_theme());
    set_align(ui::TextAlign::right);
    set_mouse_filter(ui::MouseFilter::ignore);
    set_visible(false);
}

std::string CreditsNotice::text_for(const engine::io::Json& sections) {
    const std::string notice = CreditsData::notice(sections);
    // The suffix never stands alone: an empty result is what join_root() takes as the sign to stay
    // hidden.
    return notice.empty() ? std::string() : notice + std::string(SUFFIX);
}

void CreditsNotice::_enter_tree() {
    Label::_enter_tree();
    if (parent() && dynamic_cast<LoadingScreen*>(parent())) {
        set_text(text_for(CreditsData::sections()));
        set_visible(false);
        // Deferred so that the node does not leave its parent in the middle of its own entry.
        if (tree()) tree()->call_deferred(this, [this] { join_root(); });
    }
}

void CreditsNotice::join_root() {
    auto* screen = dynamic_cast<LoadingScreen*>(parent());
    ui::Control* root = screen ? screen->root() : nullptr;
    if (!root || text().empty()) return;
    // Ownership passes through self: the screen gives the node up and the root takes it over.
    std::unique_ptr<engine::Node> self = screen->remove_child(this);
    auto* notice = static_cast<CreditsNotice*>(root->add_child(std::move(self)));
    notice->set_anchors(0, 0, 1, 0);
    // The right anchor is 1, so the negative offset leaves 28 px on that side. The height is 22 ×
    // 1.4 = 30.8 px, from 28 to 58.8.
    notice->set_offsets(MARGIN, MARGIN, -MARGIN, MARGIN + FONT_SIZE * 1.4f);
    notice->set_visible(true);
}

}  // namespace game
