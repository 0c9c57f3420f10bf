#pragma once

#include <QDialog>

#include <memory>

class Ui_customFrame;

// The small dialog in which the user types a custom frame rate or play speed. Its owner shows
// it modally and reads `value` once it has been hidden.
class customFrame : public QDialog
{
    Q_OBJECT
public:
    // The parent is not used: the dialog is always a top-level window.
    explicit customFrame(QWidget *parent = nullptr);
    ~customFrame() override;

    // The number confirmed by the user; 0 after a cancel (the button, Escape or the title
    // bar's close) or for text that is not a number.
    float value = 0.0f;

    void reject() override;

public slots:
    void onConfirm();
    void onCancle();

private:
    std::unique_ptr<Ui_customFrame> ui;
};
