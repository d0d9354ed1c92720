#pragma once
// TrackPath: what a track animates, written "NodePath" or "NodePath:bone" relative to the
// animating node's root ("Skeleton3D:mixamorig_Hips", "Armature/Skeleton3D:mixamorig_Head",
// "." for the root itself). With a bone the node must be a Skeleton3D.

#include <string>
#include <string_view>

namespace engine::anim {

struct TrackPath {
    std::string node;  // node path from the root; "." for the root itself
    std::string bone;  // empty: the node itself

    // Splits at the last ':'; an empty node part reads as ".".
    [[nodiscard]] static TrackPath parse(std::string_view text);
    [[nodiscard]] std::string to_string() const;
    bool operator==(const TrackPath&) const = default;
};

}  // namespace engine::anim
