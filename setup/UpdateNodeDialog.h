#pragma once

#include <QDialog>

// The firmware dialog "固件升级", built hidden by the main window and shown from its Help menu.
class UpdateNodeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit UpdateNodeDialog(QWidget *parent = nullptr);

signals:
    // Emitted by the main window when it shows the dialog; nothing receives it.
    void updateNodeDialogOpen(bool open);
};
