#pragma once

#include <QDialog>

#include <memory>

class QPropertyAnimation;
class QTimer;
class Ui_NodeUpdateNoticeDialog;

// A frameless notice that a newer node firmware exists: it slides up into the bottom-right
// corner of the desktop for 3 s, rests 3 s, slides away for 3 s and closes (deleting itself).
class NodeUpdateNoticeDialog : public QDialog
{
    Q_OBJECT
public:
    NodeUpdateNoticeDialog();
    ~NodeUpdateNoticeDialog() override;

    void setText(const QString &text);
    // Starts the slide-in and the timer of the slide-out.
    void showAnimation();

public slots:
    void closeAnimation();
    void clearAll();

private:
    void slideTo(const QPoint &target);

    std::unique_ptr<Ui_NodeUpdateNoticeDialog> ui;
    QPropertyAnimation *m_animation = nullptr;
    QTimer *m_restTimer = nullptr;
};
