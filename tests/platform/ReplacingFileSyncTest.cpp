// What reaches the disk when a file is replaced, seen through the program's own calls to the C
// library: this test program puts its own fsync and rename in front of the C library's, writes
// down each call and passes it on. A power cut cannot be made here; what survives one is what
// was synced, in order, before commit returned.

#include "platform/ReplacingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <limits.h>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::mutex callsMutex;
std::vector<std::string> calls; // "fsync PATH" or "rename FROM TO"

void note(const std::string &call)
{
    const std::lock_guard<std::mutex> lock(callsMutex);
    calls.push_back(call);
}

std::string pathOf(int fd)
{
    char target[PATH_MAX];
    const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
    return length < 0 ? std::string("?") : std::string(target, std::size_t(length));
}

template <typename Function>
Function next(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int fsync(int fd)
{
    note("fsync " + pathOf(fd));
    static const auto real = next<int (*)(int)>("fsync");
    return real(fd);
}

extern "C" int rename(const char *from, const char *to)
{
    note(std::string("rename ") + from + " " + to);
    static const auto real = next<int (*)(const char *, const char *)>("rename");
    return real(from, to);
}

namespace {

// After the commit the file's bytes, its new name and the folder that holds the name are all on
// the disk, in that order: a power cut after commit returned finds the new file.
TEST(ReplacingFileSync, CommitSyncsTheFileThenItsFolderAfterTheRename)
{
    QTemporaryDir dir;
    const QString folder = QFileInfo(dir.path()).canonicalFilePath();
    const std::string target = QDir(folder).filePath(QStringLiteral("take.TRE")).toStdString();
    {
        QFile old(QString::fromStdString(target));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    {
        const std::lock_guard<std::mutex> lock(callsMutex);
        calls.clear();
    }
    ReplacingFile file(target);
    ASSERT_TRUE(file.write("new contents", 12));
    ASSERT_TRUE(file.commit()) << file.error();

    const std::lock_guard<std::mutex> lock(callsMutex);
    ASSERT_EQ(calls.size(), 3u) << ::testing::PrintToString(calls);
    const std::string temporary = calls[0].substr(6);
    EXPECT_EQ(calls[0].rfind("fsync " + folder.toStdString() + "/.tmp-", 0), 0u) << calls[0];
    EXPECT_EQ(calls[1], "rename " + temporary + " " + target);
    EXPECT_EQ(calls[2], "fsync " + folder.toStdString());
}

// A file in the working directory, named without a folder, syncs the working directory.
TEST(ReplacingFileSync, AFileNamedWithoutAFolderSyncsTheWorkingDirectory)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    {
        const std::lock_guard<std::mutex> lock(callsMutex);
        calls.clear();
    }
    ReplacingFile file("take.bvh");
    ASSERT_TRUE(file.write("HIERARCHY", 9));
    const bool committed = file.commit();
    QDir::setCurrent(previous);
    ASSERT_TRUE(committed) << file.error();

    const std::lock_guard<std::mutex> lock(callsMutex);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "fsync " + QFileInfo(dir.path()).canonicalFilePath().toStdString());
}

} // namespace
