#pragma once

#include "device/NodeLinkInfo.h"

#include <QDialog>
#include <QMap>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class NetworkAssistant;
class QTimer;
class Ui_UpdateNodeDialog;

// The firmware dialog "固件升级": the nodes in the 17 slots of a charge plate with their serial
// numbers and firmware versions, the newer versions the update service offers for them, and the
// download and installation of one. Built hidden by the main window and shown from its Help
// menu. It is driven by the charge plate's entry points below; until one is called it shows
// empty slots and asks for the plate.
class UpdateNodeDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int slotCount = 17;
    // Fills the slot records of the charge plate; the count is what the plate reports.
    using SlotReader = std::function<void(int &count, NodeLinkInfo *records)>;

    explicit UpdateNodeDialog(QWidget *parent = nullptr);
    ~UpdateNodeDialog() override;

    // "major.minor.patch" of bits 16-23, 8-15 and 0-7.
    static QString formatFirmwareVersion(uint32_t version);

    NetworkAssistant *networkAssistant() const { return m_assistant; }
    // Replaces the USB library's charge-plate query (tests).
    void setSlotReader(SlotReader reader) { m_readSlots = std::move(reader); }

signals:
    // Emitted by the main window when it shows the dialog; nothing receives it.
    void updateNodeDialogOpen(bool open);

public slots:
    // Entry points of the charge plate.
    void onDeviceStatusChanged(int which, int count);
    void onChargeLinked(bool linked);
    void onStartDetectNode(bool flag);
    void onReciveNodeVersion(int packNo, uint32_t version);

    void onRefreshDialog();
    void onCheckNodesStatus();
    void onSelectVersion(const QString &text);
    void onStartUpdate();
    void onShowUpdateStatus(const QString &res, const QString &showStyleSheet);
    void onNewVersionNotice();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void fitForm();
    void refreshNodeTables();
    void checkNodeRecord(const NodeLinkInfo &record);
    void refreshVersionBox();
    void startDetectTimer();
    void showResult(const QString &text, const char *colour);

    QTimer *m_detectTimer;                  // named "detectTimer"
    std::map<int, uint32_t> m_nodeVersions; // set number -> first version reported
    QMap<QString, QString> m_versions;      // the assistant's list: version -> description
    std::unique_ptr<Ui_UpdateNodeDialog> ui;
    bool m_plateLinked = false;
    bool m_detecting = false;
    int m_presentCount = 0;
    uint32_t m_plateSetNumber = 0;
    bool m_sameSet = true;
    uint32_t m_lowestVersion = 0;
    NetworkAssistant *m_assistant = nullptr;
    SlotReader m_readSlots;
};
