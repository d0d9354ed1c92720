/*
 * Converts between the text form of a track path and its node and bone parts.
 */
#include "engine/anim/track_path.h"

namespace engine::anim {

TrackPath TrackPath::parse(std::string_view text) {
    TrackPath p;
    // The last colon splits, so "A:b:c" gives node "A:b" and bone "c"; ":hips" gives node "." and
    // is written back as ".:hips".
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) {
        p.node = std::string(text);
    } else {
        p.node = std::string(text.substr(0, colon));
        p.bone = std::string(text.substr(colon + 1));
    }
    if (p.node.empty()) p.node.push_back('.');
    return p;
}

std::string TrackPath::to_string() const {
    std::string text = node;
    if (!bone.empty()) {
        text.push_back(':');
        text.append(bone);
    }
    return text;
}

}  // namespace engine::anim
