/*
 * Replaces a dock's title bar with a narrow column of buttons and a vertical title. The dock stays
 * the source of truth: its features decide which buttons show, and its title is read anew for each
 * layout. Size hint, painting and shownTitle all go through titleColumn, so what is measured,
 * drawn and reported agrees.
 */
#include "app/DockSideTitle.h"

#include <QDockWidget>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int buttonSize = 16;
constexpr int margin = 2;
constexpr int smallestPixelSize = 10;

QToolButton *titleButton(QWidget *bar, const char *name, QStyle::StandardPixmap icon, QDockWidget *dock)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(QLatin1String(name));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(buttonSize, buttonSize);
    // Asked of the dock, so that a theme's dock icons are used.
    button->setIcon(dock->style()->standardIcon(icon, nullptr, dock));
    return button;
}

} // namespace

DockSideTitle::DockSideTitle(QDockWidget *dock)
    : QWidget(dock),
      m_dock(dock),
      m_closeButton(titleButton(this, "dockCloseButton", QStyle::SP_TitleBarCloseButton, dock)),
      m_floatButton(titleButton(this, "dockFloatButton", QStyle::SP_TitleBarNormalButton, dock))
{
    auto *buttons = new QVBoxLayout(this);
    buttons->setContentsMargins(margin, margin, 0, margin);
    buttons->setSpacing(0);
    buttons->addWidget(m_closeButton);
    buttons->addWidget(m_floatButton);
    buttons->addStretch();
    connect(m_closeButton, &QToolButton::clicked, dock, &QDockWidget::close);
    connect(m_floatButton, &QToolButton::clicked, dock, [dock] { dock->setFloating(!dock->isFloating()); });
    connect(dock, &QDockWidget::featuresChanged, this, &DockSideTitle::followFeatures);
    // The hint depends on the title's length, so a new title needs a new layout as well as a
    // repaint.
    connect(dock, &QWidget::windowTitleChanged, this, [this] {
        updateGeometry();
        update();
    });
    // featuresChanged reports only later changes, so the present features are applied here once.
    followFeatures();
    dock->setTitleBarWidget(this);
}

void DockSideTitle::followFeatures()
{
    m_closeButton->setVisible(m_dock->features() & QDockWidget::DockWidgetClosable);
    m_floatButton->setVisible(m_dock->features() & QDockWidget::DockWidgetFloatable);
}

// Asks for the whole title at the widget's font. Four characters at 12 pixels have a step of 13,
// giving 2 + 16 + 13 + 2 = 33 wide and 2 + 52 + 2 = 56 high.
QSize DockSideTitle::sizeHint() const
{
    const Column column = titleColumn(QWIDGETSIZE_MAX);
    return QSize(margin + buttonSize + column.step + margin, margin + column.step * column.text.size() + margin);
}

QSize DockSideTitle::minimumSizeHint() const
{
    // The dock decides its height; the title adapts to it.
    return QSize(sizeHint().width(), margin + 2 * buttonSize + margin);
}

// Tries the font one pixel smaller each time until the title fits or the floor is reached. Five
// characters in 60 pixels have 56 of room: 12 and 11 pixels need 65 and 60, 10 needs 55 and fits.
DockSideTitle::Column DockSideTitle::titleColumn(int height) const
{
    const QString title = m_dock->windowTitle().trimmed();
    const int room = height - 2 * margin;
    QFont font = this->font();
    int pixels = QFontInfo(font).pixelSize();
    for (;; --pixels) {
        font.setPixelSize(pixels);
        const int step = pixels + 1;
        if (step * title.size() <= room || pixels <= smallestPixelSize) {
            // Reached with a title that fits or at the floor. In a room of 36 with step 11, three
            // cells fit, so five characters become two and the ellipsis. At least one cell is
            // kept, however short the dock.
            const int fitting = std::max(1, room / step);
            if (title.size() <= fitting)
                return {font, step, title};
            return {font, step, title.left(fitting - 1) + QChar(0x2026)};
        }
    }
}

QString DockSideTitle::shownTitle() const
{
    return titleColumn(height()).text;
}

void DockSideTitle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    // A QWidget subclass shows a style sheet background only when it draws this primitive itself.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);

    const Column column = titleColumn(height());
    painter.setFont(column.font);
    painter.setPen(palette().color(QPalette::WindowText));
    const int left = margin + buttonSize;
    for (int i = 0; i < column.text.size(); ++i) {
        const QRect cell(left, margin + i * column.step, column.step, column.step);
        painter.drawText(cell, Qt::AlignCenter, column.text.at(i));
    }
}
