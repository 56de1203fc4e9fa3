#pragma once
// Transform: local pose (position, rotation, scale), parent and ordered children, cached world pose.
//
// - The world pose is cached behind a dirty flag that is invalidated down the tree.
// - `poseVersion()` grows on every change of the world pose (own or inherited), so systems that
//   mirror poses (physics, rendering) can tell that a script moved something.
// - World scale is the lossy scale (no shear), as is usual for game transforms.

#include <string_view>
#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vorn {

enum class Space { World, Self };

class Transform final : public Component {
public:
    // --- local pose ---
    const Vector3& localPosition() const { return localPosition_; }
    const Quaternion& localRotation() const { return localRotation_; }
    const Vector3& localScale() const { return localScale_; }
    void SetLocalPosition(const Vector3& p);
    void SetLocalRotation(const Quaternion& q);
    void SetLocalScale(const Vector3& s);
    Vector3 localEulerAngles() const;
    void SetLocalEulerAngles(const Vector3& degrees);
    void SetLocalPositionAndRotation(const Vector3& p, const Quaternion& q);

    // --- world pose ---
    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 lossyScale() const;
    Vector3 eulerAngles() const;
    void SetPosition(const Vector3& p);
    void SetRotation(const Quaternion& q);
    void SetEulerAngles(const Vector3& degrees);
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
    const Matrix4x4& localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const;

    // --- axes (world) ---
    Vector3 forward() const;
    Vector3 right() const;
    Vector3 up() const;
    /// Turns the transform so its forward is `direction` (and up as close to Up as possible).
    void SetForward(const Vector3& direction);

    // --- hierarchy ---
    Transform* parent() const { return parent_; }
    /// Re-parents; with `worldPositionStays` the world pose is kept, else the local pose is.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    Transform& root();
    /// Finds a descendant by a path of child names separated by '/' (e.g. "Hips/Spine").
    Transform* Find(std::string_view path) const;
    /// Depth-first search by name among all descendants.
    Transform* FindDeep(std::string_view name) const;
    bool IsChildOf(const Transform& other) const;
    int GetSiblingIndex() const;

    // --- operations ---
    void Translate(const Vector3& translation, Space relativeTo = Space::Self);
    void Rotate(const Vector3& eulerDegrees, Space relativeTo = Space::Self);
    void RotateAround(const Vector3& point, const Vector3& axis, float degrees);
    void LookAt(const Vector3& worldPosition, const Vector3& worldUp = Vector3(0, 1, 0));
    void LookAt(const Transform& target, const Vector3& worldUp = Vector3(0, 1, 0));

    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 InverseTransformPoint(const Vector3& p) const;
    Vector3 TransformDirection(const Vector3& d) const;
    Vector3 InverseTransformDirection(const Vector3& d) const;
    Vector3 TransformVector(const Vector3& v) const;
    Vector3 InverseTransformVector(const Vector3& v) const;

    /// Grows whenever the world pose changes. Reading it brings the cached pose up to date, so the
    /// next change anywhere above is seen.
    uint32_t poseVersion() const {
        World();
        return poseVersion_;
    }

private:
    friend class GameObject;
    friend class World;
    void Invalidate();
    void UpdateWorld() const;
    void DetachFromParent();

    Vector3 localPosition_{0, 0, 0};
    Quaternion localRotation_{1, 0, 0, 0};
    Vector3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;

    const Pose& World() const {
        if (dirty_) UpdateWorld();
        return world_;
    }

    mutable bool dirty_ = true;
    mutable bool matrixDirty_ = true;
    mutable Pose world_;
    mutable Matrix4x4 matrix_{1.0f};
    uint32_t poseVersion_ = 1;
};

} // namespace vorn
