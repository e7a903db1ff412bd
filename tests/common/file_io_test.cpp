#include "common/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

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

// The permission bits in octal, as ls and chmod speak of them.
std::string Octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

std::string ModeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return Octal(info.st_mode);
}

// Writes a new file under the given umask, which is put back right after.
Status WriteUnderUmask(const std::filesystem::path& file, mode_t mask) {
    const mode_t previous = ::umask(mask);
    const Status written = WriteFileAtomically(file, std::string_view("x"));
    ::umask(previous);
    return written;
}

// A new file in a folder open to everyone gets the mode the user's umask gives, as any
// program's files do.
TEST(WriteFileAtomically, NewFilesFollowTheUmask) {
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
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

// A file made in a folder that shuts the group or others out shuts them out too, so that
// the per-user folder's files (0700 folder) stay private wherever they are moved later.
TEST(WriteFileAtomically, NewFilesAreNoMoreOpenThanTheirFolder) {
    struct Case {
        mode_t folder;
        mode_t umask;
        mode_t file;
    };
    const Case cases[] = {
        {0700, 022, 0600}, {0700, 000, 0600}, {0750, 002, 0660},
        {0750, 022, 0640}, {0711, 022, 0644}, {0701, 000, 0606},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const auto folder =
            dir / ("folder-" + std::to_string(c.folder) + "-" + std::to_string(c.umask));
        std::filesystem::create_directory(folder);
        ASSERT_EQ(::chmod(folder.c_str(), c.folder), 0);
        ASSERT_TRUE(WriteUnderUmask(folder / "new", c.umask));
        EXPECT_EQ(ModeOf(folder / "new"), Octal(c.file))
            << "folder " << Octal(c.folder) << " umask " << Octal(c.umask);
    }
}

// A write killed between making its temporary file and renaming it leaves the temporary file
// behind; the next write of the same target clears those that are surely abandoned.
class StaleTemporaries : public ::testing::Test {
  protected:
    enum class Kind { kFile, kFolder, kLink, kForeignFile };
    struct Entry {
        std::string name;
        Kind kind;
        std::chrono::seconds age;
        bool removed;
    };

    // Makes the entry and dates it `age` back.
    void Make(const Entry& entry) {
        const auto path = dir / entry.name;
        switch (entry.kind) {
            case Kind::kFile:
            case Kind::kForeignFile:
                dir.Write(entry.name, "half a file");
                break;
            case Kind::kFolder:
                std::filesystem::create_directory(path);
                break;
            case Kind::kLink:
                std::filesystem::create_symlink(outside, path);
                break;
        }
        if (entry.kind == Kind::kForeignFile) {
            ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        }
        // For a link this dates what it points to, which must not make it count.
        std::filesystem::last_write_time(path,
                                         std::filesystem::file_time_type::clock::now() - entry.age);
    }

    TempDir dir;
    std::filesystem::path target = dir / "data.bin";
    std::filesystem::path outside = dir.Write("outside.bin", "not the program's");
};

TEST_F(StaleTemporaries, TheNextWriteOfTheTargetRemovesOnlyItsOwnOldOnes) {
    using std::chrono::seconds;
    const std::string hex = "0123456789abcdef";
    std::vector<Entry> entries = {
        {".data.bin." + hex, Kind::kFile, seconds(120), true},
        {".data.bin.fedcba9876543210", Kind::kFile, seconds(3600 * 24 * 30), true},
        // A write of another process may be under way.
        {".data.bin.00000000000000aa", Kind::kFile, seconds(5), false},
        // Other targets, and names this program never makes.
        {".other.bin." + hex, Kind::kFile, seconds(120), false},
        {".data.bin2." + hex, Kind::kFile, seconds(120), false},
        {"data.bin." + hex, Kind::kFile, seconds(120), false},
        {".data.bin." + hex.substr(1), Kind::kFile, seconds(120), false},
        {".data.bin." + hex + "0", Kind::kFile, seconds(120), false},
        {".data.bin.0123456789ABCDEF", Kind::kFile, seconds(120), false},
        {".data.bin.0123456789abcdeg", Kind::kFile, seconds(120), false},
        // Right name, but not a regular file of the user's.
        {".data.bin.1111111111111111", Kind::kFolder, seconds(120), false},
        {".data.bin.2222222222222222", Kind::kLink, seconds(120), false},
    };
    if (::geteuid() == 0) {  // only root can give a file away
        entries.push_back({".data.bin.3333333333333333", Kind::kForeignFile, seconds(120), false});
    }
    for (const Entry& entry : entries) {
        Make(entry);
    }
    dir.Write("data.bin", "as the killed write found it");

    ASSERT_TRUE(WriteFileAtomically(target, std::string_view("whole")));
    EXPECT_EQ(ReadText(target), "whole");
    for (const Entry& entry : entries) {
        EXPECT_EQ(std::filesystem::symlink_status(dir / entry.name).type() ==
                      std::filesystem::file_type::not_found,
                  entry.removed)
            << entry.name;
    }
    EXPECT_EQ(ReadText(outside), "not the program's");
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
