#pragma once

#include <osg/Callback>
#include <osg/ref_ptr>

#include <limits>
#include <vector>

namespace osg {
class Camera;
}
namespace osgAnimation {
struct UpdateRigGeometry;
}
namespace osgViewer {
class ViewerBase;
}

// Deforms a skinned mesh of an actor in the 3D view only for a view that draws it, once a
// frame. osgAnimation deforms it in every update traversal that reaches it, and the view's
// update reaches each actor once per parent group and per view, whether any view draws it or
// not. Moved to the cull, the mesh is deformed by the first view of a frame that keeps it
// (in its frustum, not masked out); the other views draw the same vertices. A mesh no view
// draws (the skin hidden, the actor outside every view, the 3D view concealed) is never
// deformed, while the update traversal still poses the bones.
// Each view draws the mesh once a frame, though the actor hangs under two of its groups (lit
// and unlit): the second draw lay at the same depth as the first, hidden by the depth test.
//
// It relies on a single-threaded viewer: the cull writes the vertices (and the callback's own
// record of the frame) with no lock, so the views' culls must run one after the other and never
// beside a draw. installIn checks the viewer it is given and leaves the deformation in the update
// for any other threading model. A view keeps the mesh once a frame, so the viewer renders each
// frame once (ViewerWidget does): a view rendering a frame again would leave the mesh out.
class SkinOnCull : public osg::DrawableCullCallback
{
public:
    SkinOnCull();
    SkinOnCull(const SkinOnCull &other, const osg::CopyOp &copyOp);
    META_Object(strivora, SkinOnCull)

    // Moves the deformation of every skinned mesh of `model` from its update to its cull, and
    // draws the mesh from client memory, when `viewer` runs single-threaded; false, with the
    // model left as it was, otherwise.
    static bool installIn(osg::Node &model, const osgViewer::ViewerBase &viewer);

    bool cull(osg::NodeVisitor *visitor, osg::Drawable *drawable, osg::RenderInfo *renderInfo) const override;

private:
    // osgAnimation's own update of the mesh: binds it to its skeleton, then deforms it.
    osg::ref_ptr<osgAnimation::UpdateRigGeometry> m_deform;
    mutable unsigned m_deformedFrame = std::numeric_limits<unsigned>::max();
    // The views that have kept the mesh in m_deformedFrame.
    mutable std::vector<const osg::Camera *> m_drawnBy;
};
