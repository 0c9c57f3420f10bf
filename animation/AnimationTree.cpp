/*
 * Accepts file drags that carry URLs, copies the take files among them into the recording folder
 * and then emits listUpdate. Enter and move events share one decision, and the drop checks the
 * URLs again before copying.
 */
#include "animation/AnimationTree.h"

#include "actor/NameTables.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>

AnimationTree::AnimationTree(QWidget *parent) : QTreeWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("AnimationTree"));
    resize(400, 300);
    setWindowTitle(QStringLiteral("AnimationTree"));
    setAcceptDrops(true);
}

void AnimationTree::copyDroppedFiles(const QList<QUrl> &urls)
{
    const QString folder = QString::fromLatin1(names::recordingDir);
    for (const QUrl &url : urls) {
        const QString source = url.toLocalFile();
        // toLocalFile() is empty for a URL that is no local file, so web links are passed over.
        if (source.isEmpty() || !source.endsWith(QLatin1String(".RAW"), Qt::CaseInsensitive))
            continue;
        // QFile::copy never replaces an existing file, and its target appears only once whole.
        QFile::copy(source, folder + QFileInfo(source).fileName());
    }
}

void AnimationTree::dragEnterEvent(QDragEnterEvent *event)
{
    dragMoveEvent(event);
}

// Over the rows as well: the items themselves accept no drops.
void AnimationTree::dragMoveEvent(QDragMoveEvent *event)
{
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    // The order matters: acceptProposedAction() sets the drop action to the proposed one, and the
    // copy action must replace it afterwards so that a proposed move is shown as a copy.
    event->acceptProposedAction();
    event->setDropAction(Qt::CopyAction);
}

void AnimationTree::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    copyDroppedFiles(event->mimeData()->urls());
    event->acceptProposedAction();
    emit listUpdate();
}
