/*
 * Checks, byte for byte, the frames that carry a command to a node. Both sides are compared as hex
 * text so that a mismatch prints readably.
 */
#include "device/NodeTranFrame.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace {

QByteArray bytesOf(const nodeTran_ST2RT_TypeDef &frame)
{
    const auto b = frame.toBytes();
    return QByteArray(reinterpret_cast<const char *>(b.data()), int(b.size()));
}

TEST(NodeTranFrameTest, CloseFrameGoldenBytes)
{
    const nodeTran_ST2RT_TypeDef frame(sendToNode::make(sendToNode::KindNodeControl, sendToNode::CmdClose, 0x53E));
    // The package word is sent low byte first: 0x53E becomes 3e050000.
    const QByteArray expected = QByteArray::fromHex("73 00000000 46 40 03 3e050000") + QByteArray(64 + 58, '\0');
    EXPECT_EQ(bytesOf(frame).toHex(), expected.toHex());
}

TEST(NodeTranFrameTest, CalibrateFrameCarriesTheParameterBlock)
{
    _cali_TypeDef cali{0x1122, 3000, 1000, 9000, 0xAABBCCDD, 0x01020304};
    const nodeTran_ST2RT_TypeDef frame(sendToNode::calibrateAll(0x0A0B0C, cali));
    // The suit number is shifted up by 8 over the low byte 0x3E. The parameters fill 16 of the 64
    // bytes that stay zero in a close frame.
    const QByteArray expected = QByteArray::fromHex("73 00000000 46 10 01 3e0c0b0a"
                                                    "2211 b80b e803 2823 ddccbbaa 04030201")
                                + QByteArray(48 + 58, '\0');
    EXPECT_EQ(bytesOf(frame).toHex(), expected.toHex());
}

TEST(NodeTranFrameTest, SuitNumberAboveTwentyFourBitsIsShiftedOut)
{
    const sendToNode c = sendToNode::calibrateAll(0x1000005, _cali_TypeDef{});
    // 0x1000005 shifted left by 8 loses its top bit in 32 bits, leaving 0x500, and 0x3E is added.
    EXPECT_EQ(+c.packageWord, 0x53Eu);
}

} // namespace
