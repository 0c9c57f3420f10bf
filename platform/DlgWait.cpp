/*
 * Sets up the wait window completely in its constructor: texts, flags, position, then the
 * animation.
 */
#include "platform/DlgWait.h"

#include "ui_DlgWait.h"

#include <QGuiApplication>
#include <QMovie>
#include <QScreen>

DlgWait::DlgWait(const QString &text, QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui_DlgWait>())
{
    ui->setupUi(this);
    ui->lbl_gif->setStyleSheet(QStringLiteral("background: transparent;"));
    ui->lbl_text->setStyleSheet(QStringLiteral("background: transparent;"));
    ui->lbl_text->setText(text);
    setAttribute(Qt::WA_TranslucentBackground);
    // This replaces all window flags instead of adding to them.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint);

    // The middle of the whole desktop, halves by integer division.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize desktop = screen ? screen->virtualSize() : QSize();
    // A 300 pixel wide window on a 1920 pixel wide desktop starts at 960 - 150 = 810.
    move(desktop.width() / 2 - width() / 2, desktop.height() / 2 - height() / 2);

    // The path is relative to the working directory; the dialog owns the movie as its parent.
    m_movie = new QMovie(QStringLiteral("./Resources/Images/loading.gif"), QByteArray(), this);
    if (m_movie->isValid()) {
        ui->lbl_gif->setMovie(m_movie);
        m_movie->start();
    }
}

// Defined here because unique_ptr needs the complete Ui_DlgWait to delete it.
DlgWait::~DlgWait() = default;
