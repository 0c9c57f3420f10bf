/*
 * Builds the failures shared by the formats, pairing a sentence for the user with the log detail;
 * a named invalid joint takes precedence over the general write failure.
 */
#include "animation/AnimationWriter.h"

AnimationWriter::Failure AnimationWriter::cannotCreate(std::string detail)
{
    return {QStringLiteral("无法在所选目录中创建文件"), std::move(detail)};
}

AnimationWriter::Failure AnimationWriter::notFinished(const std::string &invalidJoint, std::string detail)
{
    if (!invalidJoint.empty())
        return {QStringLiteral("关节 %1 的旋转不是有效数值").arg(QString::fromStdString(invalidJoint)),
                std::move(detail)};
    return {QStringLiteral("文件无法写入或保存，原有文件保持不变"), std::move(detail)};
}
