// The script line that sets a router's suit in motion.

#include "UsbSim.h"

#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

struct ScriptCase
{
    const char *line;
    bool loads;
};

class ScriptMotion : public testing::TestWithParam<ScriptCase>
{
protected:
    // The loaded script outlives a test's objects, so it is cleared after each case, failed ones
    // included.
    void TearDown() override { usbsim_reset(); }
};

TEST_P(ScriptMotion, LoadsOrNamesTheBadLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bus.usbsim"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
    // The temporary stream flushes at the end of this statement, and the file is closed before the
    // simulator opens it by path.
    QTextStream(&file) << GetParam().line << "\n";
    file.close();
    EXPECT_EQ(usbsim_load_script(path.toLocal8Bit().constData()), GetParam().loads ? 0 : -1) << GetParam().line;
}

// A standing time of 0 or 2.5 is accepted, a negative one or a word is not. The motion "run" fails
// as an unknown name on an otherwise good line.
INSTANTIATE_TEST_SUITE_P(UsbSim, ScriptMotion,
                         testing::Values(ScriptCase{"router suit=7 motion=walk", true},
                                         ScriptCase{"router suit=7 rate=60 motion=armswing stand_s=0", true},
                                         ScriptCase{"router suit=7 motion=stand stand_s=2.5", true},
                                         ScriptCase{"router suit=7 motion=still", true},
                                         ScriptCase{"router suit=7 motion=run", false},
                                         ScriptCase{"router suit=7 motion=walk stand_s=-1", false},
                                         ScriptCase{"router suit=7 motion=walk stand_s=soon", false}));

} // namespace
