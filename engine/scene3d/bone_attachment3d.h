#pragma once
// BoneAttachment3D: as a child of a Skeleton3D, follows one bone's final pose each pose pass,
// so what hangs below it (a held object, a light) moves with the bone.

#include <cstdint>
#include <string>

#include "engine/scene3d/node3d.h"

namespace engine {

class Skeleton3D;

class BoneAttachment3D : public Node3D {
public:
    explicit BoneAttachment3D(std::string name = "BoneAttachment3D", std::string bone = {});

    void set_bone_name(std::string bone);
    [[nodiscard]] const std::string& bone_name() const { return bone_; }
    [[nodiscard]] int bone_index() const { return index_; }  // -1 until found

private:
    friend class Skeleton3D;
    void follow(const Skeleton3D& skeleton);

    std::string bone_;
    int index_ = -1;
    uint32_t revision_seen_ = UINT32_MAX;  // the skeleton's bones revision when looked up
};

}  // namespace engine
