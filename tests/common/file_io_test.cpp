#include "common/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "tests/support/temp_dir.h"

namespace q804 {
namespace {

using testing::ReadText;
using testing::TempDir;

TEST(ReadRegularFile, RefusesWhatIsNotARegularFile) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_FALSE(ReadRegularFile(dir / "fifo", 100));  // must not block
    EXPECT_FALSE(ReadRegularFile(dir.path(), 100));
    EXPECT_FALSE(ReadRegularFile(dir / "missing", 100));
    const auto big = dir.Write("big", std::string(101, 'x'));
    EXPECT_FALSE(ReadRegularFile(big, 100));
    auto exact = ReadRegularFile(big, 101);
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact.value().size(), 101u);
}

TEST(RegularFileReader, ReadsInOrderAndReportsAFileThatShrank) {
    TempDir dir;
    const auto file = dir.Write("data.bin", "abcdefgh");
    auto opened = RegularFileReader::Open(file);
    ASSERT_TRUE(opened);
    RegularFileReader reader = std::move(opened).value();
    EXPECT_EQ(reader.size(), 8u);
    std::uint8_t first[3] = {};
    ASSERT_TRUE(reader.ReadExactly(first));
    EXPECT_EQ(std::string(first, first + 3), "abc");
    // Another program cuts the file while it is read: the rest cannot be had.
    std::filesystem::resize_file(file, 4);
    std::uint8_t rest[5] = {};
    Status read = reader.ReadExactly(rest);
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().message.find("ends early"), std::string::npos);

    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_FALSE(RegularFileReader::Open(dir / "fifo"));  // must not block
    EXPECT_FALSE(RegularFileReader::Open(dir.path()));
    EXPECT_FALSE(RegularFileReader::Open(dir / "missing"));
}

TEST(WriteFileAtomically, WritesPiecesInOrder) {
    TempDir dir;
    const std::string a = "head-", c = "-tail";
    const std::span<const std::uint8_t> pieces[] = {
        {reinterpret_cast<const std::uint8_t*>(a.data()), a.size()},
        {},
        {reinterpret_cast<const std::uint8_t*>(c.data()), c.size()}};
    ASSERT_TRUE(WriteFileAtomically(dir / "joined", pieces));
    EXPECT_EQ(ReadText(dir / "joined"), "head--tail");
}

// A new file gets the mode the user's umask gives, as any program's files do.
TEST(WriteFileAtomically, NewFilesFollowTheUmask) {
    TempDir dir;
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
        const mode_t previous = ::umask(mask);
        const auto file = dir / ("new-" + std::to_string(mask));
        const Status written = WriteFileAtomically(file, std::string_view("x"));
        ::umask(previous);
        ASSERT_TRUE(written);
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0666u & ~mask) << "umask " << mask;
    }
}

TEST(WriteFileAtomically, ReplacesContentKeepsModeAndLeavesNoTemporaryFiles) {
    TempDir dir;
    const auto file = dir.Write("data.bin", "old content that is longer");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(WriteFileAtomically(file, std::string_view("new")));
    EXPECT_EQ(ReadText(file), "new");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST(WriteFileAtomically, AFailedWriteLeavesTheOldFile) {
    TempDir dir;
    const auto file = dir.Write("keep.txt", "precious");
    // Writing where the target is a folder fails before anything is renamed.
    std::filesystem::create_directory(dir / "sub");
    EXPECT_FALSE(WriteFileAtomically(dir / "sub", std::string_view("x")));
    EXPECT_FALSE(WriteFileAtomically(dir / "keep.txt" / "child", std::string_view("x")));
    EXPECT_EQ(ReadText(file), "precious");
}

}  // namespace
}  // namespace q804
