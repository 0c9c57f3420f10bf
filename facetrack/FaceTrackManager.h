#pragma once

#include "FaceTrackGlobal.h"

#include <QObject>

class QWidget;

// The face-tracking panel. For now it is an empty panel that the face-track dock can host.
class VMXQT_EXPORT FaceTrackManager : public QObject
{
    Q_OBJECT
public:
    explicit FaceTrackManager(QObject *parent = nullptr);
    ~FaceTrackManager() override;

    QWidget *getMainWidget() const;
    void showTaceTrackDlg(bool show);

private:
    QWidget *m_panel;
};
