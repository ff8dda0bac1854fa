// Replacing files atomically without debris, and the best scores of two game instances that
// share one data folder.

#include "common/atomic_file.h"
#include "common/file_lock.h"
#include "game/base/log.h"
#include "game/base/settings.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Checks that WriteFileAtomically replaces a file whole and clears away abandoned temporaries, and
// that LoadScores and SaveBestScore keep the scores of several processes writing one file. The
// tests work with real files, locks and forked children in a temporary working directory, so the
// relative names all refer to it. A save takes the lock, reads the file again, merges the higher
// scores and then replaces it; the tests attack each of those steps with unreadable files, stale
// tables and simultaneous writers. The last test covers the lock by itself.
int TempFilesOf(const std::string& name)
{
    int n = 0;
    // The temporaries lie in the same directory as the file; rfind with position 0 tests for a
    // prefix.
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.path().filename().string().rfind(name + ".tmp-", 0) == 0)
            ++n;
    return n;
}

// A file of the temporary pattern last written an hour ago, as a killed writer leaves it.
void WriteStaleTemp(const std::string& path)
{
    WriteBinaryFile(path, {1, 2, 3});
    const timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    return WriteFileAtomically(path, bytes.data(), bytes.size());
}

TEST(AtomicFileTest, StaleTemporariesOfTheFileAreRemovedAndOthersKept)
{
    TempWorkingDir dir;
    WriteStaleTemp("scores.dat.tmp-a1B2c3");
    // The suffix has seven characters where the removed one has six.
    WriteStaleTemp("scores.dat.tmp-longer1"); // not the pattern
    WriteStaleTemp("setup.dat.tmp-a1B2c3");   // another file's
    WriteStaleTemp("scores.dat.tmp-inUse0");  // a writer still holds it
    const int held = ::open("scores.dat.tmp-inUse0", O_RDONLY);
    ASSERT_GE(held, 0);
    // flock belongs to the open file, not to the process, so this lock also stops the writer
    // called below in the same process.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    ASSERT_TRUE(WriteBytes("scores.dat", {4, 5}));
    EXPECT_EQ(ReadBinaryFile("scores.dat"), (std::vector<uint8_t>{4, 5}));
    EXPECT_FALSE(std::filesystem::exists("scores.dat.tmp-a1B2c3"));
    EXPECT_TRUE(std::filesystem::exists("scores.dat.tmp-longer1"));
    EXPECT_TRUE(std::filesystem::exists("setup.dat.tmp-a1B2c3"));
    EXPECT_TRUE(std::filesystem::exists("scores.dat.tmp-inUse0")) << "a temporary in use is not debris";
    ::close(held);
}

TEST(AtomicFileTest, WritersKilledAtAnyPointLeaveNothingBehind)
{
    TempWorkingDir dir;
    // Four MiB make the write long enough for a kill to land inside it.
    const std::vector<uint8_t> big(std::size_t(4) << 20, 0x5A);
    // The delays run from 500 to 9350 microseconds.
    for (int round = 0; round < 60; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child never leaves by itself, and SIGKILL gives it no chance to clean up.
            for (;;)
                WriteBytes("scores.dat", big);
        }
        ::usleep(useconds_t(500 + 150 * round)); // a different point of the write each round
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    // A kill between naming the temporary and the rename (an instant with O_TMPFILE, the whole
    // write without it) leaves it behind; the next write removes it.
    ASSERT_TRUE(WriteBytes("scores.dat", big));
    // Leftovers here are fresh, unlike the hour-old ones above. What marks them as debris is that
    // a dead process no longer holds its lock.
    EXPECT_EQ(TempFilesOf("scores.dat"), 0);
    if (std::filesystem::exists("scores.dat")) {
        EXPECT_EQ(std::filesystem::file_size("scores.dat"), big.size()) << "a replaced file is always whole";
    }
}

class ScoresFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::Setup() = SetupRecord{};
        ::Setup().logging = 1;
        // The log is global and is started anew for each test, because ExpectScoresKept reads it
        // from the working directory.
        ResetLogForTests();
        LogBegin();
    }

    static BestScores FileScores()
    {
        const std::vector<uint8_t> file = ReadBinaryFile("scores.dat");
        BestScores s{};
        // An entry is two bytes, low one first: 0x10, 0x27 reads as 10000. Entries beyond the end
        // stay 0, and a single last byte is ignored.
        for (std::size_t i = 0; i < s.size() && 2 * i + 1 < file.size(); ++i)
            s[i] = uint16_t(file[2 * i] | file[2 * i + 1] << 8);
        return s;
    }

    // Constructed before SetUp runs, so the log already goes to the temporary directory.
    TempWorkingDir dir;
};

// scores.dat is there but cannot be read: it is neither read as zeros nor replaced, whether the
// run's first read or the read under the lock before writing finds it so.
void ExpectScoresKept()
{
    // symlink_status does not follow the link, so a link replaced by a regular file would show as
    // a changed type.
    const auto before = std::filesystem::symlink_status("scores.dat").type();
    BestScores scores{};
    const bool writable = LoadScores(scores);
    EXPECT_FALSE(writable);
    // Passing the result of the load covers a run that already knows the file is unreadable; the
    // second save omits it and has to find out by itself.
    EXPECT_FALSE(SaveBestScore(scores, 1, 900, "scores.dat", writable));
    EXPECT_EQ(scores[0], 900) << "the run's table still shows the score";
    EXPECT_FALSE(SaveBestScore(scores, 2, 800)) << "read again before writing: still not readable";
    EXPECT_EQ(std::filesystem::symlink_status("scores.dat").type(), before);
    EXPECT_EQ(TempFilesOf("scores.dat"), 0);
    EXPECT_NE(ReadTextFile("gamelog.html").find("Soubor scores.dat nelze precist"), std::string::npos);
}

TEST_F(ScoresFileTest, ALinkToADeviceIsNeverReplaced)
{
    // This device opens and reads without error and has no end, so only its kind can tell that it
    // holds no scores.
    std::filesystem::create_symlink("/dev/zero", "scores.dat");
    ExpectScoresKept();
}

TEST_F(ScoresFileTest, AFileWithoutReadPermissionIsNeverReplaced)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root: a file without read permission is still read";
    WriteBinaryFile("scores.dat", {0x10, 0x27});
    ASSERT_EQ(::chmod("scores.dat", 0), 0);
    ExpectScoresKept();
    ::chmod("scores.dat", 0644);
    EXPECT_EQ(ReadBinaryFile("scores.dat"), (std::vector<uint8_t>{0x10, 0x27}));
}

TEST_F(ScoresFileTest, TwoInstancesKeepTheHigherScoreOfEachEntry)
{
    WriteBinaryFile("scores.dat", {100, 0, 100, 0, 100, 0});
    BestScores first{}, second{};
    ASSERT_TRUE(LoadScores(first));
    // Both tables are loaded before either is saved, so the second still has 100 for level 1 when
    // the file already holds 500. Writing that table as it stands would lose the 500.
    ASSERT_TRUE(LoadScores(second));
    ASSERT_TRUE(SaveBestScore(first, 1, 500));
    ASSERT_TRUE(SaveBestScore(second, 2, 700));
    const BestScores file = FileScores();
    EXPECT_EQ(file[0], 500) << "the other instance's score stays";
    EXPECT_EQ(file[1], 700);
    EXPECT_EQ(file[2], 100);
    EXPECT_EQ(second[0], 500) << "the table takes what the file held";
}

TEST_F(ScoresFileTest, InstancesSavingAtOnceLoseNoScore)
{
    constexpr int kInstances = 10;
    pid_t children[kInstances];
    for (int i = 0; i < kInstances; ++i) {
        // The children inherit the working directory and so share one scores.dat, each raising the
        // entry of its own level.
        children[i] = ::fork();
        ASSERT_GE(children[i], 0);
        if (children[i] == 0) {
            BestScores scores{};
            LoadScores(scores);
            for (int n = 0; n < 20; ++n)
                SaveBestScore(scores, i + 1, 1000 + 10 * i + n);
            ::_exit(0);
        }
    }
    for (pid_t child : children)
        ::waitpid(child, nullptr, 0);
    const BestScores file = FileScores();
    // The last save of child i is 1000 + 10 * i + 19, so level 10 ends at 1109. A save based on an
    // old read of the file would put another level back.
    for (int i = 0; i < kInstances; ++i)
        EXPECT_EQ(file[std::size_t(i)], 1000 + 10 * i + 19) << "level " << i + 1;
    EXPECT_EQ(TempFilesOf("scores.dat"), 0);
}

TEST(FileLockTest, LocksTheFileAtThePathAndRefusesOtherKinds)
{
    TempWorkingDir dir;
    {
        FileLock lock("made.dat");
        EXPECT_TRUE(lock.locked());
        EXPECT_TRUE(std::filesystem::is_regular_file("made.dat")) << "a missing file is made to hold the lock";
        const int other = ::open("made.dat", O_RDONLY);
        // A separately opened descriptor competes for the lock even within one process, and
        // LOCK_NB makes the attempt fail instead of waiting forever.
        EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0) << "held";
        ::close(other);
    }
    std::filesystem::create_directory("folder");
    // A directory can be opened and locked too, so the refusal has to come from checking the kind
    // of file.
    FileLock folder("folder");
    EXPECT_FALSE(folder.locked());
    EXPECT_EQ(folder.status(), FileRead::NotAFile);
}

} // namespace
