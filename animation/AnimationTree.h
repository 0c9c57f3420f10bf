#pragma once

#include <QList>
#include <QTreeWidget>
#include <QUrl>

// The recording-file dock's tree of takes. Take files dragged onto it from the file manager are
// copied into the recording folder, after which it asks the dock to rescan.
class AnimationTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit AnimationTree(QWidget *parent = nullptr);

    // Copies every local ".RAW" file among `urls` (in any letter case) into the recording
    // folder under its own name. A file of that name already there is kept and the copy
    // skipped; so is a file that cannot be read.
    static void copyDroppedFiles(const QList<QUrl> &urls);

signals:
    // A drop has been handled, whether or not anything was copied.
    void listUpdate();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};
