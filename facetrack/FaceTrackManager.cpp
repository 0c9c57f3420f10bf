#include "FaceTrackManager.h"

#include "facetrack/FaceTrackDlg.h"

#include <QPointer>

static_assert(sizeof(FaceTrackManager) == 2 * sizeof(void *), "hosts allocate the handle themselves");

namespace {

// The handles are the panel's one owner. A host puts the panel into a window of its own, whose
// Qt parent deletes its children: when that parent goes first, the guard is empty and the last
// handle has nothing left to delete.
struct PanelDeleter
{
    QPointer<QWidget> panel;

    void operator()(QWidget *) const { delete panel.data(); }
};

} // namespace

FaceTrackManager::FaceTrackManager()
{
    auto *panel = new FaceTrackDlg;
    m_panel = std::shared_ptr<QWidget>(panel, PanelDeleter{panel});
}

FaceTrackManager::FaceTrackManager(const FaceTrackManager &other) = default;

FaceTrackManager &FaceTrackManager::operator=(const FaceTrackManager &other) = default;

FaceTrackManager::~FaceTrackManager() = default;

QWidget *FaceTrackManager::getMainWidget() const
{
    const PanelDeleter *owner = std::get_deleter<PanelDeleter>(m_panel);
    return owner ? owner->panel.data() : nullptr;
}

void FaceTrackManager::showTaceTrackDlg(bool show)
{
    QWidget *panel = getMainWidget();
    if (!panel)
        return;
    if (show) {
        panel->setWindowFlags(Qt::Widget);
        panel->show();
    } else {
        panel->hide();
    }
}
