/*
 * Keeps the tree of local poses and derives world poses from it on demand. Setters write the local
 * fields and then call Invalidate, which marks the subtree stale; readers go through World(),
 * which calls UpdateWorld when the cache is stale and so refreshes the ancestors on the way.
 * World-space setters first convert their input into the parent's frame, so the local pose stays
 * the single stored truth. Re-parenting edits both ends of a link, parent_ and children_, which
 * must agree.
 */
#include "engine/scene/Transform.h"

#include <algorithm>

#include "engine/scene/GameObject.h"

namespace vorn {

// Several setter calls with no read in between walk the subtree once and raise poseVersion_ by
// one, not once per call.
void Transform::Invalidate() {
    // A dirty transform has a dirty subtree whose versions already moved on since anyone last
    // read them (reading a child cleans its ancestors first), so there is nothing more to do.
    if (dirty_) return;
    dirty_ = true;
    matrixDirty_ = true;
    ++poseVersion_;
    for (Transform* child : children_)
        child->Invalidate();
}

// Recursion runs upward: parent_->World() refreshes a stale parent before the local pose is
// composed onto it. matrixDirty_ stays set, because the matrix is rebuilt separately when someone
// asks for it.
void Transform::UpdateWorld() const {
    Pose local{localPosition_, localRotation_, localScale_};
    world_ = parent_ ? Compose(parent_->World(), local) : local;
    dirty_ = false;
}

void Transform::SetLocalPosition(const Vector3& p) {
    localPosition_ = p;
    Invalidate();
}
void Transform::SetLocalRotation(const Quaternion& q) {
    localRotation_ = Normalize(q);
    Invalidate();
}
void Transform::SetLocalScale(const Vector3& s) {
    localScale_ = s;
    Invalidate();
}
void Transform::SetLocalPositionAndRotation(const Vector3& p, const Quaternion& q) {
    localPosition_ = p;
    localRotation_ = Normalize(q);
    Invalidate();
}
Vector3 Transform::localEulerAngles() const {
    return EulerAngles(localRotation_);
}
void Transform::SetLocalEulerAngles(const Vector3& degrees) {
    SetLocalRotation(Euler(degrees));
}

Vector3 Transform::position() const {
    return World().position;
}
Quaternion Transform::rotation() const {
    return World().rotation;
}
Vector3 Transform::lossyScale() const {
    return World().scale;
}
Vector3 Transform::eulerAngles() const {
    return EulerAngles(World().rotation);
}

void Transform::SetPosition(const Vector3& p) {
    // The vorn:: prefix is needed: inside the class the plain name finds the one-argument member
    // and hides the free function. With an unrotated, unscaled parent at x = 10, a request for x =
    // 14 stores a local x of 4.
    localPosition_ = parent_ ? vorn::InverseTransformPoint(parent_->World(), p) : p;
    Invalidate();
}
void Transform::SetRotation(const Quaternion& q) {
    Quaternion n = Normalize(q);
    // World rotation is parent * local, so local is inverse(parent) * wanted. A parent turned 90
    // degrees about Y and a wanted 120 about Y leave a local 30.
    localRotation_ = parent_ ? Normalize(Inverse(parent_->World().rotation) * n) : n;
    Invalidate();
}
void Transform::SetEulerAngles(const Vector3& degrees) {
    SetRotation(Euler(degrees));
}
void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    Quaternion n = Normalize(q);
    if (parent_) {
        const Pose& pw = parent_->World();
        localPosition_ = vorn::InverseTransformPoint(pw, p);
        localRotation_ = Normalize(Inverse(pw.rotation) * n);
    } else {
        localPosition_ = p;
        localRotation_ = n;
    }
    Invalidate();
}

const Matrix4x4& Transform::localToWorldMatrix() const {
    // A read such as position() clears dirty_ but leaves the matrix old, so matrixDirty_ has to be
    // tested as well.
    if (dirty_ || matrixDirty_) {
        matrix_ = TRS(World());
        matrixDirty_ = false;
    }
    return matrix_;
}
Matrix4x4 Transform::worldToLocalMatrix() const {
    return glm::inverse(localToWorldMatrix());
}

Vector3 Transform::forward() const {
    return World().rotation * Vector3Forward();
}
Vector3 Transform::right() const {
    return World().rotation * Vector3Right();
}
Vector3 Transform::up() const {
    return World().rotation * Vector3Up();
}
void Transform::SetForward(const Vector3& direction) {
    SetRotation(LookRotation(direction, Vector3Up()));
}

// Unlinks both ends without invalidating the cached pose; SetParent does that itself afterwards.
// The order of the remaining siblings is kept.
void Transform::DetachFromParent() {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_ = nullptr;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    // Refuse cycles: a transform cannot become a child of its own descendant.
    for (Transform* t = newParent; t; t = t->parent_)
        if (t == this) return;
    // Must be read before the link is cut, since World() composes through parent_.
    Pose world = World();
    DetachFromParent();
    parent_ = newParent;
    if (newParent) newParent->children_.push_back(this);
    if (worldPositionStays) {
        Pose local = newParent ? Relative(newParent->World(), world) : world;
        localPosition_ = local.position;
        localRotation_ = Normalize(local.rotation);
        localScale_ = local.scale;
    }
    Invalidate();
    // Runs after the new link is in place, because the active state is inherited from the new
    // parent; having no parent counts as an active one.
    GameObject& go = gameObject();
    bool parentActive = !newParent || newParent->gameObject().activeInHierarchy();
    go.UpdateActiveInHierarchy(parentActive);
}

Transform* Transform::GetChild(int index) const {
    return index >= 0 && index < childCount() ? children_[static_cast<size_t>(index)] : nullptr;
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return *t;
}

// An empty path returns this transform itself. At each level the first child with the name is
// taken and there is no backtracking: with two children "A" of which the second alone has a "B",
// "A/B" gives null.
Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        // For "Hips/Spine" the first pass takes "Hips" and leaves "Spine"; the second finds no
        // slash and leaves an empty path, which ends the loop.
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        const Transform* next = nullptr;
        for (Transform* child : current->children_)
            if (child->gameObject().name == part) {
                next = child;
                break;
            }
        if (!next) return nullptr;
        current = next;
    }
    return const_cast<Transform*>(current);
}

Transform* Transform::FindDeep(std::string_view name) const {
    for (Transform* child : children_) {
        if (child->gameObject().name == name) return child;
        if (Transform* t = child->FindDeep(name)) return t;
    }
    return nullptr;
}

// The walk starts at this transform, so it counts as a child of itself.
bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::Translate(const Vector3& translation, Space relativeTo) {
    SetPosition(position() + (relativeTo == Space::Self ? rotation() * translation : translation));
}

void Transform::Rotate(const Vector3& eulerDegrees, Space relativeTo) {
    Quaternion delta = Euler(eulerDegrees);
    // Multiplying on the right turns about the transform's own axes, on the left about the world
    // axes.
    if (relativeTo == Space::Self)
        SetLocalRotation(localRotation_ * delta);
    else
        SetRotation(delta * rotation());
}

// Swings the offset from the pivot and turns the object by the same angle. A half turn about Y
// around x = 1 takes an object from x = 3 to x = -1.
void Transform::RotateAround(const Vector3& point, const Vector3& axis, float degrees) {
    Quaternion q = AngleAxis(degrees, axis);
    Vector3 p = position();
    SetPositionAndRotation(point + q * (p - point), q * rotation());
}

void Transform::LookAt(const Vector3& worldPosition, const Vector3& worldUp) {
    Vector3 dir = worldPosition - position();
    // A target at nearly the same place gives no usable direction, so the rotation is left as it
    // is.
    if (SqrMagnitude(dir) < kEpsilonSq) return;
    SetRotation(LookRotation(dir, worldUp));
}
void Transform::LookAt(const Transform& target, const Vector3& worldUp) {
    LookAt(target.position(), worldUp);
}

Vector3 Transform::TransformPoint(const Vector3& p) const {
    return vorn::TransformPoint(World(), p);
}
Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    return vorn::InverseTransformPoint(World(), p);
}
Vector3 Transform::TransformDirection(const Vector3& d) const {
    return vorn::TransformDirection(World(), d);
}
Vector3 Transform::InverseTransformDirection(const Vector3& d) const {
    return vorn::InverseTransformDirection(World(), d);
}
Vector3 Transform::TransformVector(const Vector3& v) const {
    return vorn::TransformVector(World(), v);
}
Vector3 Transform::InverseTransformVector(const Vector3& v) const {
    return vorn::InverseTransformVector(World(), v);
}

} // namespace vorn
