#pragma once

#include <QDialog>

#include <memory>

class Ui_AboutStrivora;

// The About dialog: product picture, version, release date and the text of "readme.txt". It
// is modal and deletes itself when closed, so each use makes a new one.
class AboutStrivora : public QDialog
{
    Q_OBJECT
public:
    explicit AboutStrivora(QWidget *parent = nullptr);
    ~AboutStrivora() override;

public slots:
    void onClose();

private:
    std::unique_ptr<Ui_AboutStrivora> ui;
};
