/*
 * Makes the rows inserted below a device row device rows too.
 */
#include "setup/deviceTreeItem.h"

std::unique_ptr<TreeItem> deviceTreeItem::makeChild(int columns)
{
    return std::make_unique<deviceTreeItem>(QVector<QVariant>(columns), this);
}
