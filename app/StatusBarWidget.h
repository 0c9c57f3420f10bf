#pragma once

#include <QWidget>

#include <memory>

class Ui_StatusBarWidget;

// The permanent widget of the main window's status bar: a label mirroring the bar's temporary
// messages, then the charge-plate and router indicators, which follow the devices the USB
// library reports (the router indicator also shows how many routers there are).
class StatusBarWidget : public QWidget
{
    Q_OBJECT
public:
    explicit StatusBarWidget(QWidget *parent = nullptr);
    ~StatusBarWidget() override;

public slots:
    void onStatusMsgChanged(const QString &message);
    void onDeviceStatusChanged(int routers, int chargePlates);

private:
    std::unique_ptr<Ui_StatusBarWidget> ui;
};
