#pragma once

#include <QWidget>

#include <memory>

class Ui_StatusBarWidget;

// The permanent widget of the main window's status bar: a label mirroring the bar's temporary
// messages, then the charge-plate and router indicators (never driven, so they stay unlinked).
class StatusBarWidget : public QWidget
{
    Q_OBJECT
public:
    explicit StatusBarWidget(QWidget *parent = nullptr);
    ~StatusBarWidget() override;

public slots:
    void onStatusMsgChanged(const QString &message);

private:
    std::unique_ptr<Ui_StatusBarWidget> ui;
};
