/*
 * Runs the solver-sim program as a child process and judges it by exit code, standard output and
 * standard error alone. simulate collects these three into a SimRun, and the tests check the shape
 * of the CSV, the path of a walk and the refusal of bad arguments.
 */
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

namespace {
struct SimRun
{
    // Keeps -1 when the program does not start or finish in time, which fails each test's check
    // for 0 or 2.
    int exitCode = -1;
    QStringList lines;
    QString errors;
};

SimRun simulate(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(SOLVER_SIM), arguments);
    SimRun run;
    // Waits at most 20 seconds; on a timeout, the QProcess destructor kills the child as the
    // function returns.
    if (!process.waitForFinished(20000))
        return run;
    run.exitCode = process.exitCode();
    // Skipping empty parts drops the piece after the last newline, so 333 frames give 334 lines
    // with the header.
    run.lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}
} // namespace

TEST(SolverSim, WritesOneRowPerFrame)
{
    const QString header = "frame,root_x,root_y,root_z,support,left_toe_x,left_toe_y,left_toe_z,right_toe_x,"
                           "right_toe_y,right_toe_z";
    for (const char *scenario : {"stand", "walk", "turn"}) {
        const SimRun run = simulate({"--scenario", scenario, "--frames", "333"});
        ASSERT_EQ(run.exitCode, 0) << scenario << run.errors.toStdString();
        ASSERT_EQ(run.lines.size(), 334) << scenario;
        EXPECT_EQ(run.lines.front(), header);
        for (int i = 1; i < run.lines.size(); ++i) {
            const QStringList fields = run.lines[i].split(',');
            ASSERT_EQ(fields.size(), 11) << run.lines[i].toStdString();
            EXPECT_EQ(fields[0].toInt(), i - 1);
            EXPECT_TRUE(QStringList({"left", "right", "none"}).contains(fields[4])) << fields[4].toStdString();
            // Field 4, the support side, is the only column that is not a number.
            for (int f : {1, 2, 3, 5, 6, 7, 8, 9, 10}) {
                bool ok = false;
                fields[f].toDouble(&ok);
                ASSERT_TRUE(ok) << run.lines[i].toStdString();
            }
        }
    }
}

TEST(SolverSim, WalkMovesForwardAndStops)
{
    const SimRun run = simulate({"--scenario", "walk", "--frames", "600"});
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.lines.size(), 601);
    const auto rootY = [&](int frame) { return run.lines[frame + 1].split(',')[2].toDouble(); };
    EXPECT_LT(rootY(599), rootY(1) - 1.0); // forward is −y
    // Fields 1 to 3 are the root position. They are compared as text, so the root must have
    // stopped to the last printed digit by frame 590.
    EXPECT_EQ(run.lines[599 + 1].split(',').mid(1, 3), run.lines[590 + 1].split(',').mid(1, 3));
}

TEST(SolverSim, RejectsBadCommandLines)
{
    // "12x" catches a parser that stops at the first letter, and the twenty nines exceed what a
    // 64-bit integer holds.
    for (const QStringList &arguments :
         {QStringList{"--frames", "0"}, QStringList{"--frames", "-5"}, QStringList{"--frames", "12x"},
          QStringList{"--frames", "99999999999999999999"}, QStringList{"--frames"}, QStringList{"--scenario", "run"},
          QStringList{"--speed", "2"}}) {
        const SimRun run = simulate(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(run.lines.isEmpty());
        EXPECT_TRUE(run.errors.startsWith("solver-sim: ")) << run.errors.toStdString();
    }
}
