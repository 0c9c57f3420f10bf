#pragma once

#include "FaceTrackGlobal.h"

#include <memory>

class QWidget;

// The library's one exported class: a handle through which a host creates the face-tracking
// panel, puts it into its own window and shows or hides it. Copies share one panel, which the
// last of them deletes. The host allocates handles itself, so their size (two pointers) is
// part of the library's interface.
class VMXQT_EXPORT FaceTrackManager
{
public:
    // Creates a new panel without parent.
    FaceTrackManager();
    FaceTrackManager(const FaceTrackManager &other);
    FaceTrackManager &operator=(const FaceTrackManager &other);
    ~FaceTrackManager();

    // The panel; null once a Qt parent of the panel has deleted it.
    QWidget *getMainWidget() const;
    // true: the panel becomes a plain widget (a window of its own when it has no parent) and
    // is shown; false: it is hidden.
    void showTaceTrackDlg(bool show);

private:
    std::shared_ptr<QWidget> m_panel;
};
