#pragma once

#include <QDialog>

#include <memory>

class Ui_SeriousWarnDialog;

// The modal warning that the nodes of one suit report different firmware versions. Deletes
// itself when closed.
class SeriousWarnDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SeriousWarnDialog(QWidget *parent = nullptr);
    ~SeriousWarnDialog() override;

public slots:
    void onClose();

private:
    std::unique_ptr<Ui_SeriousWarnDialog> ui;
};
