#pragma once

#include <osg/Quat>
#include <osg/Vec3f>
#include <osg/ref_ptr>
#include <osgGA/CameraManipulator>

class ViewerWidget;

// What the main view's and the secondary views' manipulators share: the pair of remembered
// mouse events, the scene node, the camera matrix from a position and a rotation, the keys,
// and Escape reported to the viewer widget.
class ViewManipulator : public osgGA::CameraManipulator
{
public:
    explicit ViewManipulator(ViewerWidget *owner);

    bool handle(const osgGA::GUIEventAdapter &ea, osgGA::GUIActionAdapter &aa) override;
    // The camera is placed only by this class's own operations, never from a matrix.
    void setByMatrix(const osg::Matrixd &matrix) override;
    void setByInverseMatrix(const osg::Matrixd &matrix) override;
    osg::Matrixd getMatrix() const override;
    osg::Matrixd getInverseMatrix() const override;
    void setNode(osg::Node *node) override;
    const osg::Node *getNode() const override;
    osg::Node *getNode() override;
    void init(const osgGA::GUIEventAdapter &ea, osgGA::GUIActionAdapter &aa) override;

    osg::Quat m_rotation;

protected:
    ~ViewManipulator() override;

    virtual osg::Vec3f cameraPosition() const = 0;
    // A wheel event; true when it was used.
    virtual bool handleScroll(const osgGA::GUIEventAdapter &ea) = 0;
    // One drag step in normalised window units with the button mask of the earlier event.
    virtual bool dragStep(float dx, float dy, unsigned int buttonMask) = 0;

    // v in the camera's frame expressed in world axes.
    osg::Vec3f toWorld(const osg::Vec3f &v) const;
    // The modifier mask of the earlier of the two remembered events.
    unsigned int previousModifiers() const;

    osg::ref_ptr<const osgGA::GUIEventAdapter> m_previousEvent;
    osg::ref_ptr<const osgGA::GUIEventAdapter> m_currentEvent;
    osg::ref_ptr<osg::Node> m_node;
    ViewerWidget *m_owner;

private:
    void forgetEvents();
    void remember(const osgGA::GUIEventAdapter &ea);
    bool movementFromEvents();
};
