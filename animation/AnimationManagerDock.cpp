/*
 * Keeps the tree of takes, the play list and the enabled commands in step while loading and
 * playing are left to receivers of its signals. A scan, a finished recording or a chosen file adds
 * rows through addAnimationItem; commands act on the tree's current row and ask for loading
 * through loadTake. The path stored in a row is the key to everything else: m_playListPaths
 * decides icons and commands, and m_currentPath finds the current row again after a rescan.
 * m_currentRow points into the tree, so it has to be cleared before its row is deleted.
 */
#include "animation/AnimationManagerDock.h"

#include "actor/NameTables.h"
#include "animation/AnimationFileInfo.h"
#include "animation/AnimationRecordManage.h"
#include "animation/AnimationRecordToRaw.h"
#include "animation/AnimationRename.h"
#include "platform/DiagnosticLog.h"
#include "platform/FolderOpener.h"
#include "platform/Prompter.h"
#include "scene/MainView.h"
#include "scene/SceneAnimationManager.h"
#include "ui_AnimationManagerDock.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QHeaderView>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSignalBlocker>

namespace {

// The order is that of the strings given to a new row in addAnimationItem and of the widths in
// initHeader; change them together.
enum Column { IconColumn, NameColumn, DurationColumn, FormatColumn, CreationColumn };
constexpr int pathRole = Qt::UserRole;

// One spelling per take, whether it was found by a scan, announced by the recorder or chosen.
QString takeKey(const QString &path)
{
    // Only the text is worked on, so a file that no longer exists still gets its key.
    // "./ExportAnimation/a.RAW" becomes the working directory followed by
    // "/ExportAnimation/a.RAW".
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString durationText(double seconds)
{
    return QString::asprintf("%.2f", seconds < 0.0 ? 0.0 : seconds);
}

} // namespace

AnimationManagerDock::AnimationManagerDock(const AnimationRecordManage *recorder, SceneAnimationManager *clock,
                                           MainView *view, QWidget *parent)
    : QDockWidget(parent), m_clock(clock), m_view(view), m_ui(std::make_unique<Ui_AnimationManagerDock>())
{
    m_ui->setupUi(this);
    // Relative to the working directory, as the recording folder is.
    m_playIcon = QIcon(QStringLiteral("./Resources/Images/play.png"));
    m_stopIcon = QIcon(QStringLiteral("./Resources/Images/stop.png"));
    initHeader();
    initConnections(recorder);
    // Comes last because filling the tree needs the icons, and the row selected at its end sets
    // the buttons through the connections just made. The sendExportStatus emitted on the way is
    // too early for any receiver outside the dock.
    loadAnimationList();
}

// Defined here, where Ui_AnimationManagerDock is a complete type, as the unique_ptr needs for
// deleting it. The QPointer reads null if the export dialog was destroyed first.
AnimationManagerDock::~AnimationManagerDock()
{
    if (m_exportDialog)
        m_exportDialog->close();
}

void AnimationManagerDock::initHeader()
{
    QTreeWidgetItem *header = m_ui->treeWidget->headerItem();
    header->setTextAlignment(IconColumn, Qt::AlignCenter);
    header->setTextAlignment(DurationColumn, Qt::AlignRight | Qt::AlignVCenter);
    // The creation time only orders the rows.
    m_ui->treeWidget->setColumnHidden(CreationColumn, true);
    m_ui->treeWidget->setColumnWidth(CreationColumn, 0);
    // One width for each column from IconColumn to FormatColumn; the loop below stops before the
    // hidden CreationColumn, which has no entry.
    const int widths[] = {24, 155, 50, 55};
    // Each column at least as wide as its header text at the program's font ("时长(s)").
    QHeaderView *columns = m_ui->treeWidget->header();
    // Polishing applies the final font and style first; the size hints below would otherwise be
    // measured with the wrong ones.
    columns->ensurePolished();
    for (int column = IconColumn; column < CreationColumn; ++column)
        m_ui->treeWidget->setColumnWidth(column, std::max(widths[column], columns->sectionSizeHint(column)));
}

void AnimationManagerDock::initConnections(const AnimationRecordManage *recorder)
{
    const std::pair<QAction *, void (AnimationManagerDock::*)()> actions[] = {
        {m_ui->_refreshActon, &AnimationManagerDock::onRefreshList},
        {m_ui->openAction, &AnimationManagerDock::onOpenAnimation},
        {m_ui->deleteAction, &AnimationManagerDock::onDeleteAnimat},
        {m_ui->_addplayListAction, &AnimationManagerDock::onAddPlayList},
        {m_ui->_removeListAction, &AnimationManagerDock::onRemoveFromList},
        {m_ui->renameAction, &AnimationManagerDock::onRenameAnimation},
        {m_ui->openFolderAction, &AnimationManagerDock::onOpenFileFolder},
        {m_ui->_exportData, &AnimationManagerDock::onExportData},
    };
    for (const auto &[action, slot] : actions)
        connect(action, &QAction::triggered, this, slot);
    const std::pair<QPushButton *, void (AnimationManagerDock::*)()> buttons[] = {
        {m_ui->refreshTreeBtn, &AnimationManagerDock::onRefreshList},
        {m_ui->openFileBtn, &AnimationManagerDock::onOpenAnimation},
        {m_ui->deleteFileBtn, &AnimationManagerDock::onDeleteAnimat},
        {m_ui->addTolistBtn, &AnimationManagerDock::onAddPlayList},
        {m_ui->takeFromListBtn, &AnimationManagerDock::onRemoveFromList},
        {m_ui->renameBtn, &AnimationManagerDock::onRenameAnimation},
    };
    for (const auto &[button, slot] : buttons)
        connect(button, &QPushButton::clicked, this, slot);

    AnimationTree *tree = m_ui->treeWidget;
    connect(tree, &AnimationTree::listUpdate, this, &AnimationManagerDock::onRefreshList);
    connect(tree, &QWidget::customContextMenuRequested, this, &AnimationManagerDock::onConnectionListMenu);
    connect(tree, &QTreeWidget::itemClicked, this, &AnimationManagerDock::onItemClicked);
    connect(tree, &QTreeWidget::itemDoubleClicked, this, &AnimationManagerDock::onItemDoubleClicked);
    connect(tree, &QTreeWidget::currentItemChanged, this, &AnimationManagerDock::onCurrentItemChanged);

    // Takes are announced from the record thread, so the row is added queued, on this thread.
    if (recorder)
        connect(recorder->writer(), &AnimationRecordToRaw::sendAnimationName, this,
                &AnimationManagerDock::onNewAnimation);
}

QString AnimationManagerDock::pathOf(const QTreeWidgetItem *row)
{
    // A null row gives an empty path, which matches no listed take.
    return row ? row->data(NameColumn, pathRole).toString() : QString();
}

QTreeWidgetItem *AnimationManagerDock::rowOf(const QString &path) const
{
    for (int i = 0; i < m_ui->treeWidget->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = m_ui->treeWidget->topLevelItem(i);
        // Exact text comparison with the stored key, so a path from outside has to go through
        // takeKey before it is looked up.
        if (pathOf(row) == path)
            return row;
    }
    return nullptr;
}

void AnimationManagerDock::loadAnimationList()
{
    const QString folder = QString::fromLatin1(names::recordingDir);
    // The current take is the one to find again, whatever row the filling tree makes current.
    QSignalBlocker quiet(m_ui->treeWidget);
    // Each take left out, by its reason.
    QMap<QString, QStringList> leftOut;
    if (QDir(folder).exists()) {
        // Name filters match in any letter case: ".raw" takes are listed too.
        QDirIterator files(folder, {QStringLiteral("*.RAW")}, QDir::Files | QDir::NoSymLinks,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const AnimationFileInfo info = getAnimationFileInfo(files.next());
            // A take of exactly 3600 s is listed, one of 3700 s is reported as too long, and one
            // of 0 s as incomplete or empty. A file that vanished during the scan has an empty
            // path and is not reported.
            if (info.duration > 0.0 && info.duration <= longestTake)
                addAnimationItem(info);
            else if (!info.path.isEmpty())
                leftOut[info.duration > longestTake ? QStringLiteral("时长超过3600秒")
                                                    : QStringLiteral("文件不完整或为空")]
                    << QFileInfo(info.path).fileName();
        }
    }
    // Sorts the creation text, which orders like the time itself. Rows that arrive after the scan
    // are inserted at the top instead.
    m_ui->treeWidget->sortItems(CreationColumn, Qt::DescendingOrder);
    // Signals have to flow again before a row is selected, or onCurrentItemChanged would not run
    // and the buttons would keep the state of the former row.
    quiet.unblock();
    selectCurrentOrTop();
    // Has to follow the selection, because onCurrentItemChanged clears the notice label.
    noticeLeftOut(leftOut);
}

void AnimationManagerDock::noticeLeftOut(const QMap<QString, QStringList> &leftOut)
{
    if (leftOut.isEmpty())
        return;
    // Take names are long: the label says how many and why, its tool tip which ones.
    int count = 0;
    QStringList lines;
    for (auto it = leftOut.begin(); it != leftOut.end(); ++it) {
        count += it.value().size();
        for (const QString &take : it.value()) {
            // Both arguments go into one arg call, so a take name that itself contains "%2" is not
            // filled in by the second.
            lines << QStringLiteral("%1：%2").arg(take, it.key());
            DiagnosticLog::print("[WARN]take not listed (%s): %s\r\n", it.key().toUtf8().constData(),
                                 take.toLocal8Bit().constData());
        }
    }
    // Two takes too long and one empty give a count of 3 followed by both reasons, each reason
    // once.
    m_ui->animationNoticeLabel->setText(
        QStringLiteral("%1个文件未列出：%2").arg(count).arg(QStringList(leftOut.keys()).join(QStringLiteral("、"))));
    m_ui->animationNoticeLabel->setToolTip(lines.join(QLatin1Char('\n')));
    m_ui->animationNoticeLabel->setWordWrap(true);
    m_ui->animationNoticeLabel->setStyleSheet(QStringLiteral("QLabel#animationNoticeLabel {color: red;}"));
}

void AnimationManagerDock::addAnimationItem(const AnimationFileInfo &info)
{
    if (info.path.isEmpty())
        return; // no such file
    const QString path = takeKey(info.path);
    const QString duration = durationText(info.duration);
    // A take already listed keeps its row, icon and place; only the duration is brought up to
    // date, so adding one twice makes no second row.
    if (QTreeWidgetItem *row = rowOf(path)) {
        row->setText(DurationColumn, duration);
        return;
    }
    auto *row = new QTreeWidgetItem(QStringList{QString(), info.name, duration, info.format, info.creationTime});
    row->setData(NameColumn, pathRole, path);
    // The icon comes from the play list rather than from a former row, so loaded takes still show
    // as playing after a rescan.
    row->setIcon(IconColumn, m_playListPaths.contains(path) ? m_playIcon : m_stopIcon);
    row->setTextAlignment(DurationColumn, Qt::AlignRight | Qt::AlignVCenter);
    // The tree owns the row from here on.
    m_ui->treeWidget->insertTopLevelItem(0, row);
    // After a rescan this is where the current take gets its new row, for selectCurrentOrTop to
    // use.
    if (path == m_currentPath)
        m_currentRow = row;
}

void AnimationManagerDock::selectCurrentOrTop()
{
    if (m_currentRow)
        m_ui->treeWidget->setCurrentItem(m_currentRow);
    else if (m_ui->treeWidget->topLevelItemCount() > 0)
        m_ui->treeWidget->setCurrentItem(m_ui->treeWidget->topLevelItem(0));
}

void AnimationManagerDock::onRefreshList()
{
    // Cleared before the tree deletes its rows. m_currentPath and the play list stay, so a refresh
    // unloads nothing.
    m_currentRow = nullptr;
    m_ui->treeWidget->clear();
    loadAnimationList();
}

void AnimationManagerDock::onNewAnimation(const QString &animationName, double time)
{
    AnimationFileInfo info = getAnimationFileInfo(animationName);
    // The recorder's own duration replaces the one read from the file.
    info.duration = time;
    addAnimationItem(info);
}

void AnimationManagerDock::unloadAllBut(const QString &kept)
{
    // Loops over a copy, since the body removes entries from m_playListPaths.
    for (const QString &path : QStringList(m_playListPaths)) {
        if (path == kept)
            continue;
        m_playListPaths.removeAll(path);
        emit takeUnloadRequested(path);
    }
    for (int i = 0; i < m_ui->treeWidget->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = m_ui->treeWidget->topLevelItem(i);
        if (pathOf(row) != kept)
            row->setIcon(IconColumn, m_stopIcon);
    }
}

bool AnimationManagerDock::loadTake(bool keepLoaded, const QString &path)
{
    // The answer travels through a member: onTakeRefused fills it while the emit runs. This needs
    // direct connections both ways; with a queued one the function would return true before any
    // refusal arrived. With no receiver at all the take counts as loaded.
    m_refusedTake.clear();
    emit takeLoadRequested(keepLoaded, path);
    return m_refusedTake != path;
}

void AnimationManagerDock::onTakeRefused(const QString &path)
{
    m_refusedTake = path;
}

void AnimationManagerDock::onAddPlayList()
{
    // Tested before anything else, so with a full list even a take already in it gets the notice.
    if (m_playListPaths.size() >= playListLimit) {
        // The text spells out the limit and has to change along with playListLimit.
        m_ui->animationNoticeLabel->setText(QStringLiteral("播放列表中最多含有5个文件"));
        m_ui->animationNoticeLabel->setStyleSheet(QStringLiteral("QLabel#animationNoticeLabel {color: red;}"));
        return;
    }
    QTreeWidgetItem *row = m_ui->treeWidget->currentItem();
    if (!row)
        return;
    m_currentRow = row;
    const QString path = pathOf(row);
    if (!m_playListPaths.contains(path)) {
        if (m_clock)
            m_clock->stopPlayAnimation();
        // The path joins the list only once the load was accepted; a refused take keeps its stop
        // icon and changes no list.
        if (loadTake(true, path)) {
            row->setIcon(IconColumn, m_playIcon);
            m_playListPaths.append(path);
        }
    }
    // The tree emits nothing when its current row stays the same, so the handler is called
    // directly to bring the buttons in line with the play list.
    onCurrentItemChanged(row, row);
}

bool AnimationManagerDock::openRow(QTreeWidgetItem *row)
{
    m_currentRow = row;
    const QString path = pathOf(row);
    // The take is read first: one that cannot be read leaves the play list as it was.
    if (!loadTake(false, path)) {
        onCurrentItemChanged(row, row);
        return false;
    }
    // The kept path is spared here, so a take that was already loaded is not unloaded again right
    // after its load.
    unloadAllBut(path);
    row->setIcon(IconColumn, m_playIcon);
    m_playListPaths = QStringList{path};
    if (m_view)
        m_view->setReplayMode(true);
    emit timeLineResetRequested();
    onCurrentItemChanged(row, row);
    return true;
}

void AnimationManagerDock::onOpenAnimation()
{
    if (QTreeWidgetItem *row = m_ui->treeWidget->currentItem())
        openRow(row);
}

void AnimationManagerDock::onItemDoubleClicked(QTreeWidgetItem *item, int)
{
    if (!item)
        return;
    const QString path = pathOf(item);
    // A take already loaded is not read again: the others are unloaded and it becomes the selected
    // one.
    if (m_playListPaths.contains(path)) {
        unloadAllBut(path);
        emit takeSelected(path);
        return;
    }
    openRow(item);
}

void AnimationManagerDock::onItemClicked(QTreeWidgetItem *item, int)
{
    if (item)
        emit takeSelected(pathOf(item));
}

void AnimationManagerDock::removeFromPlayList(QTreeWidgetItem *row)
{
    m_currentRow = row;
    const QString path = pathOf(row);
    row->setIcon(IconColumn, m_stopIcon);
    m_playListPaths.removeOne(path);
    // Sent whether or not the path was in the play list, since onDeleteAnimat calls this for any
    // row.
    emit takeUnloadRequested(path);
    // With no take left there is nothing for the time line to run on, so it goes back to frame 0.
    if (m_playListPaths.isEmpty())
        emit timeLineResetRequested();
}

void AnimationManagerDock::onRemoveFromList()
{
    QTreeWidgetItem *row = m_ui->treeWidget->currentItem();
    if (!row)
        return;
    removeFromPlayList(row);
    onCurrentItemChanged(row, row);
}

void AnimationManagerDock::onDeleteAnimat()
{
    QTreeWidgetItem *row = m_ui->treeWidget->currentItem();
    if (!row)
        return;
    const QString path = pathOf(row);
    const QMessageBox::StandardButton answer = Prompter::instance().question(
        this, QStringLiteral("提示"),
        QStringLiteral("确定删除录制文件“%1”及其缓存文件吗？").arg(QFileInfo(path).fileName()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // The take is unloaded before its file is deleted. If the deletion then fails, the row stays
    // listed but is out of the play list.
    removeFromPlayList(row);
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        Prompter::instance().warning(this, QStringLiteral("提示"),
                                     QStringLiteral("无法删除录制文件“%1”。").arg(QFileInfo(path).fileName()));
        return;
    }
    // The result is ignored, because a take need not have a cache file. This is also reached when
    // the take's file was already gone, which clears its row.
    QFile::remove(takeCachePath(path));
    m_currentRow = nullptr; // the next row becomes current as this one goes
    delete row;
}

void AnimationManagerDock::onRenameAnimation()
{
    QTreeWidgetItem *row = m_ui->treeWidget->currentItem();
    if (!row)
        return;
    m_currentRow = row;
    const QString oldPath = pathOf(row);
    AnimationRename dialog;
    dialog.setFilePath(oldPath);
    dialog.exec();
    const QString newPath = dialog.getNewFilePath();
    // An unchanged path means that nothing was renamed, and the row and the play list stay as they
    // are.
    if (newPath == oldPath)
        return;
    m_currentPath = newPath;
    // The row is changed in place and keeps its position; the stored path has to follow the file,
    // or later commands would act on the old name.
    row->setData(NameColumn, pathRole, newPath);
    row->setText(NameColumn, QFileInfo(newPath).completeBaseName());
    m_playListPaths.replaceInStrings(oldPath, newPath);
    emit takeRenamed(oldPath, newPath);
}

void AnimationManagerDock::onOpenFileFolder()
{
    if (QTreeWidgetItem *row = m_ui->treeWidget->currentItem())
        FolderOpener::open(QFileInfo(pathOf(row)).absolutePath());
}

void AnimationManagerDock::setExportDialog(QDialog *dialog)
{
    m_exportDialog = dialog;
    if (dialog) {
        // setParent without flags would turn the dialog into a plain widget embedded in the dock;
        // passing its own flags keeps it a window.
        dialog->setParent(this, dialog->windowFlags());
        dialog->hide();
    }
}

void AnimationManagerDock::toggleExportDialog()
{
    if (!m_exportDialog)
        return;
    // The commands act as a switch: a second call hides the dialog and announces no take.
    if (m_exportDialog->isVisible()) {
        m_exportDialog->hide();
        return;
    }
    QTreeWidgetItem *row = m_ui->treeWidget->currentItem();
    if (!row)
        return;
    // The take of the row itself, wherever it lies, and never another take of the same name.
    emit exportTakeChosen(pathOf(row), row->text(NameColumn), row->text(DurationColumn).toDouble());
    m_exportDialog->show();
}

void AnimationManagerDock::onExportData()
{
    toggleExportDialog();
}

void AnimationManagerDock::onExportFile()
{
    toggleExportDialog();
}

void AnimationManagerDock::onExportTimeFile()
{
    // Sent before the dialog shows, so that the exporter knows the range by then.
    emit wholeTakeExportRequested();
    toggleExportDialog();
}

void AnimationManagerDock::onConnectionListMenu(const QPoint &pos)
{
    QTreeWidgetItem *row = m_ui->treeWidget->itemAt(pos);
    if (!row)
        return;
    // The menu's actions work on the current row, so the row under the cursor is made current
    // first; this also sets which of them are enabled before the menu opens.
    m_ui->treeWidget->setCurrentItem(row);
    QMenu menu(this);
    menu.addActions({m_ui->openAction, m_ui->deleteAction, m_ui->renameAction, m_ui->_addplayListAction,
                     m_ui->_removeListAction, m_ui->openFolderAction, m_ui->_exportData, m_ui->_refreshActon});
    menu.exec(QCursor::pos());
}

void AnimationManagerDock::onCurrentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *)
{
    m_ui->animationNoticeLabel->clear();
    // The current row is null once the tree has no row left; the last button state then stays.
    if (current)
        updateActionState(current);
}

void AnimationManagerDock::updateActionState(QTreeWidgetItem *row)
{
    m_currentRow = row;
    m_currentPath = pathOf(row);
    setPlayListState(isInPlayList(m_currentPath));
}

bool AnimationManagerDock::isInPlayList(const QString &path)
{
    const bool inPlayList = m_playListPaths.contains(path);
    // More than a query: each call also tells the export commands whether they apply.
    emit sendExportStatus(inPlayList);
    return inPlayList;
}

// A loaded take can be neither deleted nor renamed, opened or added again until it leaves the play
// list, while export and removal need it loaded. Refreshing and opening the folder are possible in
// both states.
void AnimationManagerDock::setPlayListState(bool inPlayList)
{
    for (QAction *action : {m_ui->openAction, m_ui->deleteAction, m_ui->renameAction, m_ui->_addplayListAction})
        action->setEnabled(!inPlayList);
    for (QPushButton *button : {m_ui->openFileBtn, m_ui->deleteFileBtn, m_ui->renameBtn, m_ui->addTolistBtn})
        button->setEnabled(!inPlayList);
    for (QAction *action : {m_ui->_removeListAction, m_ui->_exportData})
        action->setEnabled(inPlayList);
    m_ui->takeFromListBtn->setEnabled(inPlayList);
}

void AnimationManagerDock::onOpenAction()
{
    const QString path = Prompter::instance().openFileName(this, QStringLiteral("选择要打开的文件"),
                                                           QDir::currentPath(), QStringLiteral("*.raw"));
    if (!path.isEmpty())
        openFile(path);
}

void AnimationManagerDock::openFile(const QString &path)
{
    // Noted before the row is added, since afterwards a row found by a scan and a new one look
    // alike.
    const bool listed = rowOf(takeKey(path)) != nullptr;
    addAnimationItem(getAnimationFileInfo(path));
    QTreeWidgetItem *row = rowOf(takeKey(path));
    // No row means that the file does not exist.
    if (!row)
        return;
    m_ui->treeWidget->setCurrentItem(row);
    // A take that cannot be played is not listed either, unless a scan had found it.
    if (!openRow(row) && !listed) {
        // Cleared before the delete, which may make another row current and set m_currentRow anew.
        m_currentRow = nullptr;
        delete row;
    }
}

void AnimationManagerDock::closeEvent(QCloseEvent *event)
{
    emit sigAnimationManagerDockClose();
    QDockWidget::closeEvent(event);
}
