#include "actor/SkeletonPoser.h"

#include <osg/Geode>
#include <osg/StateSet>
#include <osgAnimation/RigGeometry>

#include <cstdint>
#include <typeinfo>

namespace {

bool stateSetUpdates(const osg::Node &node)
{
    const osg::StateSet *stateSet = node.getStateSet();
    return stateSet != nullptr && stateSet->requiresUpdateTraversal();
}

// Whether the update traversal does anything at `node`.
bool updates(const osg::Node &node)
{
    return node.getUpdateCallback() != nullptr || stateSetUpdates(node)
           || node.getNumChildrenRequiringUpdateTraversal() > 0;
}

// A geode whose only updates are those of rig geometries, which the traversal leaves alone.
bool isSkin(const osg::Node &node)
{
    const osg::Geode *geode = node.asGeode();
    if (geode == nullptr || geode->getUpdateCallback() != nullptr || stateSetUpdates(*geode))
        return false;
    for (unsigned d = 0; d < geode->getNumDrawables(); ++d) {
        const osg::Drawable *drawable = geode->getDrawable(d);
        if (updates(*drawable) && dynamic_cast<const osgAnimation::RigGeometry *>(drawable) == nullptr)
            return false;
    }
    return true;
}

// The skeleton's own update, once it has checked the bones, only goes on to them.
bool onlyTraverses(const osg::Callback *callback)
{
    if (callback == nullptr)
        return true;
    const auto *update = dynamic_cast<const osgAnimation::Skeleton::UpdateSkeleton *>(callback);
    return update != nullptr && typeid(*update) == typeid(osgAnimation::Skeleton::UpdateSkeleton)
           && !update->needToValidate() && update->getNestedCallback() == nullptr;
}

constexpr size_t cacheLine = 64;
// What is prefetched of a stacked transform element: where the common ones (translation,
// rotation) keep their value and target.
constexpr size_t elementSpan = 2 * cacheLine;

// Updates after which a skeleton that could not be listed is tried again though its outline
// has not changed: what stood in the way may have gone from deep inside it.
constexpr unsigned retryPeriod = 64;

} // namespace

bool SkeletonPoser::Outline::operator==(const Outline &other) const
{
    return skeleton == other.skeleton && update == other.update && validated == other.validated
           && children == other.children && childrenUpdating == other.childrenUpdating;
}

SkeletonPoser::Outline SkeletonPoser::outlineOf(const osgAnimation::Skeleton &skeleton)
{
    const osg::Callback *update = skeleton.getUpdateCallback();
    const auto *check = dynamic_cast<const osgAnimation::Skeleton::UpdateSkeleton *>(update);
    return Outline{&skeleton, update, check == nullptr || !check->needToValidate(), skeleton.getNumChildren(),
                   skeleton.getNumChildrenRequiringUpdateTraversal()};
}

bool SkeletonPoser::pose(osgAnimation::Skeleton &skeleton, const osg::NodeVisitor &visitor)
{
    if (!unchanged(skeleton, visitor)) {
        const Outline outline = outlineOf(skeleton);
        if (outline == m_unlistable && ++m_updatesUnlisted < retryPeriod)
            return false;
        if (!list(skeleton, visitor)) {
            m_unlistable = outline;
            m_updatesUnlisted = 0;
            return false;
        }
        m_unlistable = Outline{};
    }
    for (Entry &entry : m_entries) {
        if (entry.bone != nullptr)
            entry.update->pose(*entry.bone, entry.parent);
    }
    return true;
}

bool SkeletonPoser::unchanged(const osgAnimation::Skeleton &skeleton, const osg::NodeVisitor &visitor) const
{
    if (m_listedSkeleton != &skeleton || !(outlineOf(skeleton) == m_listed) || !onlyTraverses(m_listed.update)
        || stateSetUpdates(skeleton))
        return false;
    for (const Entry &entry : m_entries) {
        const osg::Group &node = *entry.node;
        if (node.getUpdateCallback() != entry.update || (entry.update && entry.update->getNestedCallback() != nullptr)
            || !visitor.validNodeMask(node) || stateSetUpdates(node) || node.getNumChildren() != entry.children
            || node.getNumChildrenRequiringUpdateTraversal() != entry.childrenUpdating)
            return false;
    }
    return true;
}

void SkeletonPoser::prefetch() const
{
    // For writing: the bones' matrices are written, the rest is only this actor's.
    for (const char *line : m_lines)
        __builtin_prefetch(line, 1);
}

bool SkeletonPoser::list(osgAnimation::Skeleton &skeleton, const osg::NodeVisitor &visitor)
{
    m_listedSkeleton = nullptr;
    m_entries.clear();
    m_lines.clear();
    const osg::Callback *update = skeleton.getUpdateCallback();
    if (!onlyTraverses(update) || stateSetUpdates(skeleton) || !listChildren(skeleton, visitor)) {
        m_entries.clear();
        return false;
    }
    m_listedSkeleton = &skeleton;
    m_listed = outlineOf(skeleton);
    listLines();
    return true;
}

void SkeletonPoser::listLines()
{
    const auto add = [this](const void *object, size_t size) {
        const auto first = reinterpret_cast<uintptr_t>(object) & ~uintptr_t(cacheLine - 1);
        const auto end = reinterpret_cast<uintptr_t>(object) + size;
        for (uintptr_t line = first; line < end; line += cacheLine)
            m_lines.push_back(reinterpret_cast<const char *>(line));
    };
    add(m_listedSkeleton.get(), sizeof(osgAnimation::Skeleton));
    for (const Entry &entry : m_entries) {
        if (entry.bone == nullptr) {
            add(entry.node.get(), sizeof(osg::Geode));
            continue;
        }
        add(entry.bone, sizeof(osgAnimation::Bone));
        add(entry.update, sizeof(BoneUpdate));
        const osgAnimation::StackedTransform &stack = entry.update->getStackedTransforms();
        if (stack.empty())
            continue;
        add(&stack.front(), stack.size() * sizeof(stack.front()));
        for (const osg::ref_ptr<osgAnimation::StackedTransformElement> &element : stack) {
            if (element)
                add(dynamic_cast<const void *>(element.get()), elementSpan);
        }
    }
}

// The children as the update traversal visits them: one with nothing to update is skipped, a
// skin is checked, every other one must be a bone with nothing but its bone update.
bool SkeletonPoser::listChildren(osg::Group &group, const osg::NodeVisitor &visitor)
{
    for (unsigned c = 0; c < group.getNumChildren(); ++c) {
        osg::Node *child = group.getChild(c);
        if (!updates(*child))
            continue;
        // A hidden node that would update is left to the traversal, which sees it come back.
        if (!visitor.validNodeMask(*child))
            return false;
        osg::Group *node = child->asGroup();
        if (node == nullptr)
            return false;
        const unsigned children = node->getNumChildren();
        const unsigned childrenUpdating = node->getNumChildrenRequiringUpdateTraversal();
        if (isSkin(*node)) {
            m_entries.push_back(Entry{node, nullptr, nullptr, nullptr, children, childrenUpdating});
            continue;
        }
        auto *bone = dynamic_cast<osgAnimation::Bone *>(child);
        auto *update = dynamic_cast<BoneUpdate *>(child->getUpdateCallback());
        if (bone == nullptr || typeid(*bone) != typeid(osgAnimation::Bone) || update == nullptr
            || typeid(*update) != typeid(BoneUpdate) || update->getNestedCallback() != nullptr
            || stateSetUpdates(*bone))
            return false;
        m_entries.push_back(Entry{node, bone, update, BoneUpdate::parentBone(*bone), children, childrenUpdating});
        if (!listChildren(*bone, visitor))
            return false;
    }
    return true;
}
