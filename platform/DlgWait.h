#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QMovie;
class Ui_DlgWait;

// The wait indicator shown while a short-lived worker runs: a frameless, translucent tool
// window in the middle of the desktop with the animated "loading.gif" and a text. It has no
// close button; its user destroys it when the work is done.
class DlgWait : public QDialog
{
    Q_OBJECT
public:
    explicit DlgWait(const QString &text, QWidget *parent = nullptr);
    ~DlgWait() override;

    // The animation; empty (and not running) when its file cannot be read.
    QMovie *animation() const { return m_movie; }

private:
    std::unique_ptr<Ui_DlgWait> ui;
    QMovie *m_movie;
};
