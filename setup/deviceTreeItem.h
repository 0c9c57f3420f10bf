#pragma once

#include "setup/TreeItem.h"

#include <QString>

#include <cstdint>

// A row of the node status tree: a suit row or one of its 17 node rows, both naming the actor
// and its suit; node rows also keep the node's last reported state.
class deviceTreeItem : public TreeItem
{
public:
    using TreeItem::TreeItem;

    bool magnetic = false;
    bool linked = false;
    uint8_t battery = 0; // percent; 101 while charging
    QString name;        // the actor's
    uint32_t suitNumber = 0;

protected:
    std::unique_ptr<TreeItem> makeChild(int columns) override;
};
