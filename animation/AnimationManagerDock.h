#pragma once

#include <QDockWidget>
#include <QIcon>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class AnimationRecordManage;
class MainView;
class QDialog;
class QTreeWidgetItem;
class SceneAnimationManager;
class Ui_AnimationManagerDock;
struct AnimationFileInfo;

// The recording-file dock "录制文件管理": the takes found under "./ExportAnimation/" (newest
// first), those just recorded and those opened or dropped, with a play list of at most five
// takes loaded for replay. Each row carries its take's path, so that every operation acts on
// the take shown, whatever other takes share its name.
//
// Loading, unloading and selecting takes, the time line and the export dialog's take are
// requests by signal; the main window wires them to the replay, the time line and the
// exporter.
class AnimationManagerDock : public QDockWidget
{
    Q_OBJECT
public:
    static constexpr int playListLimit = 5;
    // Longest take a scan lists, seconds.
    static constexpr double longestTake = 3600.0;

    // The takes `recorder` writes are listed as they are finished; `clock` is stopped before a
    // take joins the play list, and `view` switches to the takes when one is opened. Each may be
    // null: the dock then does without.
    explicit AnimationManagerDock(const AnimationRecordManage *recorder = nullptr,
                                  SceneAnimationManager *clock = nullptr, MainView *view = nullptr,
                                  QWidget *parent = nullptr);
    ~AnimationManagerDock() override;

    // Appends a row for every take under the recording folder that lasts more than 0 and at
    // most 3600 s, then sorts newest first and makes the current take's row current again.
    void loadAnimationList();
    // Lists the take at `path` (or refreshes its row) and plays it alone.
    void openFile(const QString &path);
    // The dialog that the export commands show and hide, prepared through exportTakeChosen;
    // the dock takes it as a child.
    void setExportDialog(QDialog *dialog);

    // Paths of the takes loaded for replay, in the order they were added.
    QStringList playList() const { return m_playListPaths; }
    // The take of a row: its absolute path.
    static QString pathOf(const QTreeWidgetItem *row);

signals:
    void sigAnimationManagerDockClose();
    // Whether the current take is in the play list, so that the export commands apply.
    void sendExportStatus(bool inPlayList);

    // Load the take for replay; keepLoaded false unloads every other take once it is read. A
    // refusal comes back through onTakeRefused before the emit returns.
    void takeLoadRequested(bool keepLoaded, const QString &path);
    void takeUnloadRequested(const QString &path);
    // The loaded take whose actor becomes the selected one.
    void takeSelected(const QString &path);
    // A take was renamed on disk; a loaded model of it is found under the new path.
    void takeRenamed(const QString &oldPath, const QString &newPath);
    // Stop play and show frame 0.
    void timeLineResetRequested();
    // Before the export dialog shows: the take exported, its name and its duration (seconds).
    void exportTakeChosen(const QString &path, const QString &name, double duration);
    // The next export covers the whole take rather than the time line's range.
    void wholeTakeExportRequested();

public slots:
    void onRefreshList();
    void onOpenAnimation();
    void onDeleteAnimat();
    void onAddPlayList();
    void onRemoveFromList();
    void onRenameAnimation();
    void onOpenFileFolder();
    void onExportData();
    void onConnectionListMenu(const QPoint &pos);
    void onItemClicked(QTreeWidgetItem *item, int column);
    void onItemDoubleClicked(QTreeWidgetItem *item, int column);
    void onCurrentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    // A take has just been written: `time` is its duration, whatever its length.
    void onNewAnimation(const QString &animationName, double time);
    void onOpenAction();
    void onExportFile();
    void onExportTimeFile();
    // The replay could not load the take: it stays out of the play list.
    void onTakeRefused(const QString &path);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void initHeader();
    void initConnections(const AnimationRecordManage *recorder);
    void addAnimationItem(const AnimationFileInfo &info);
    // Asks for the take to be loaded; false when the replay refused it.
    bool loadTake(bool keepLoaded, const QString &path);
    // Plays the take of the row alone; false when it could not be loaded.
    bool openRow(QTreeWidgetItem *row);
    // Tells, beside the tree, which takes a scan left out and why; the log keeps them too.
    void noticeLeftOut(const QMap<QString, QStringList> &leftOut);
    QTreeWidgetItem *rowOf(const QString &path) const;
    void selectCurrentOrTop();
    // Unloads every take of the play list but `kept`, and shows every other row stopped.
    void unloadAllBut(const QString &kept);
    void removeFromPlayList(QTreeWidgetItem *row);
    void toggleExportDialog();
    void updateActionState(QTreeWidgetItem *row);
    bool isInPlayList(const QString &path);
    void setPlayListState(bool inPlayList);

    SceneAnimationManager *m_clock;
    MainView *m_view;
    std::unique_ptr<Ui_AnimationManagerDock> m_ui;
    QIcon m_playIcon;
    QIcon m_stopIcon;
    QString m_currentPath;                   // take of the current row, kept across a rescan
    QTreeWidgetItem *m_currentRow = nullptr; // not owned; cleared on rescan
    QStringList m_playListPaths;
    QPointer<QDialog> m_exportDialog;
    QString m_refusedTake; // the last take the replay refused, while a load request runs
};
