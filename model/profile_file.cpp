/*
 * Checks, reads and writes profile files: a store image, then the macro records, then a string
 * area of UTF-16 texts. ExamineProfileFile judges a file by its header, its length and each
 * macro's id alone, fetching the ids with pread at fixed offsets. ReadStore reads a whole file
 * through a StoreSource, so a file and a byte span share one parser, and it checks sizes before
 * allocating anything. PrepareStoreFile rewrites the header and packs the texts into a new string
 * area, and StoreFilePieces lists the parts in file order for BuildStoreFile and SaveStoreFile,
 * both under the store's lock. LaidOutAsStoreFile repeats that layout in memory.
 */
#include "model/profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>

#include "common/byte_io.h"
#include "common/file_io.h"

namespace q804::model {

namespace {

// A larger file is refused from stat alone, before it is opened.
constexpr std::uint64_t kMaxProfileFileBytes = 0xFFFFFFFFull;  // sizes are 32-bit

}  // namespace

std::string ProfileHeaderProblem(std::span<const std::uint8_t> bytes, std::uint64_t fileSize) {
    if (bytes.size() < kStoreHeaderSize) {
        return "it is too short to be a profile file";
    }
    // Both counts are read before any check, but they are only trusted after the header's mark and
    // fixed fields match.
    const std::uint32_t total = ReadU32(bytes, header::kTotalSize);
    const std::uint16_t macroCount = ReadU16(bytes, header::kMacroCount);
    unsigned sum = 0;
    for (std::size_t i = 0; i < header::kChecksum; ++i) {
        // The checksum is the sum of every byte before it, truncated to 8 bits. For example, bytes
        // summing to 0x1234 need a checksum byte of 0x34.
        sum += bytes[i];
    }
    // Junk first: a file that is no profile file at all should be told so, not that its
    // checksum is wrong.
    if (ReadU16(bytes, header::kMagic) != header::kMagicValue ||
        ReadU16(bytes, header::kHeaderWords) != header::kHeaderWordsValue ||
        ReadU16(bytes, header::kVersionA) != header::kVersionAValue ||
        ReadU16(bytes, header::kVersionB) != header::kVersionBValue ||
        ReadU16(bytes, header::kEntryCountField) != kEntryCount) {
        return "its header is not that of a profile file";
    }
    if (bytes[header::kChecksum] != static_cast<std::uint8_t>(sum & 0xFF)) {
        return "its header's checksum is wrong";
    }
    if (macroCount > kMaxMacros) {
        return "its header lists " + std::to_string(macroCount) + " macros, more than " +
               std::to_string(kMaxMacros);
    }
    if (bytes[header::kFlag] > 1) {
        return "its header's flag is " + std::to_string(bytes[header::kFlag]) + ", not 0 or 1";
    }
    // The total must equal the records plus the string area plus the image. For example, 2 macros
    // and 100 string bytes give 33024 + 100 + kStoreImageSize. The 64-bit sum keeps a huge string
    // size from wrapping around into a match.
    if (total < kStoreImageSize || static_cast<std::uint64_t>(total) !=
                                       static_cast<std::uint64_t>(macroCount) * kMacroRecordSize +
                                           ReadU32(bytes, header::kStringBytes) + kStoreImageSize) {
        return "the sizes its header gives do not add up";
    }
    // Only a shorter file fails here. A file longer than its total passes.
    if (fileSize < total) {
        return "it has " + std::to_string(fileSize) + " bytes, fewer than the " +
               std::to_string(total) + " its header gives";
    }
    return {};
}

bool ProfileHeaderIsValid(std::span<const std::uint8_t> bytes, std::uint64_t fileSize) {
    return ProfileHeaderProblem(bytes, fileSize).empty();
}

Status CheckMacroIds(std::span<const std::uint16_t> ids) {
    // The place (1 for the first macro) that took each id.
    std::array<std::size_t, kMaxMacroId + 1> takenBy{};
    // takenBy holds 1-based places, so 0 means the id is still free. The first problem ends the
    // check; for example, ids 5, 7, 5 report macro 3 as having the id 5 of macro 1.
    for (std::size_t m = 0; m < ids.size(); ++m) {
        const std::uint16_t id = ids[m];
        const std::string macroAt = "macro " + std::to_string(m + 1) + " of the file";
        if (id < kMinMacroId || id > kMaxMacroId) {
            return Error{macroAt + " has the id " + std::to_string(id) + "; a macro id is " +
                             std::to_string(kMinMacroId) + "-" + std::to_string(kMaxMacroId),
                         ErrorCode::kRefused};
        }
        if (takenBy[id] != 0) {
            return Error{macroAt + " has the id " + std::to_string(id) + " of macro " +
                             std::to_string(takenBy[id]),
                         ErrorCode::kRefused};
        }
        takenBy[id] = m + 1;
    }
    return Status::Ok();
}

namespace {

// The ids of the file's macros, read where each record keeps it; nothing when the file
// cannot give them.
std::optional<std::vector<std::uint16_t>> ReadMacroIds(int fd, std::size_t macroCount) {
    // One 2-byte pread per macro, at that record's id offset. A short read or an error on any of
    // them gives nothing.
    std::vector<std::uint16_t> ids;
    for (std::size_t m = 0; m < macroCount; ++m) {
        std::array<std::uint8_t, 2> id{};
        if (::pread(fd, id.data(), id.size(), static_cast<off_t>(MacroIdOffsetInFile(m))) !=
            static_cast<ssize_t>(id.size())) {
            return std::nullopt;
        }
        ids.push_back(ReadU16(id, 0));
    }
    return ids;
}

}  // namespace

ProfileFileCheck ExamineProfileFile(const std::filesystem::path& path,
                                    const FormatErrorReporter& reportFormatError) {
    struct stat info {};
    // Uses stat before open, so a missing path, a folder or a special file is classed without
    // opening it. Only ENOENT and ENOTDIR count as invalid, and every other error as unreadable.
    if (::stat(path.c_str(), &info) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            return {kProfileInvalid, "it does not exist"};
        }
        return {kProfileUnreadable, std::string("it cannot be read: ") + std::strerror(error)};
    }
    if (S_ISDIR(info.st_mode)) {
        return {kProfileUnreadable, "it is a folder, not a file"};
    }
    if (!S_ISREG(info.st_mode)) {
        return {kProfileUnreadable, "it is not a regular file"};
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > kMaxProfileFileBytes) {
        return {kProfileInvalid, "it is larger than any profile file"};
    }
    if (size < kStoreImageSize) {
        return {kProfileInvalid, "it has " + std::to_string(size) +
                                     " bytes, too few for a profile file (at least " +
                                     std::to_string(kStoreImageSize) + ")"};
    }
    // O_NONBLOCK keeps open from waiting should the path name a FIFO by this time.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return {kProfileUnreadable, std::string("it cannot be read: ") + std::strerror(errno)};
    }
    std::vector<std::uint8_t> head(kStoreHeaderSize);
    // A single read must deliver the whole header. Anything shorter counts as unreadable, not
    // invalid.
    const ssize_t got = ::read(fd, head.data(), head.size());
    if (got != static_cast<ssize_t>(head.size())) {
        ::close(fd);
        return {kProfileUnreadable, "its header cannot be read"};
    }
    std::string problem = ProfileHeaderProblem(head, size);
    std::optional<std::vector<std::uint16_t>> ids;
    // The macro count is trusted only after the header passed, and the header check has already
    // made sure the file is long enough to hold every record.
    if (problem.empty()) {
        ids = ReadMacroIds(fd, ReadU16(head, header::kMacroCount));
    }
    ::close(fd);
    // A failed id read is an unreadable file, and the format reporter is not called.
    if (problem.empty() && !ids) {
        return {kProfileUnreadable, "its macros cannot be read"};
    }
    if (problem.empty()) {
        if (Status unique = CheckMacroIds(*ids); !unique) {
            problem = unique.error().message;
        }
    }
    // The reporter is called for header problems and id problems alike, and only when the result
    // is invalid.
    if (!problem.empty()) {
        if (reportFormatError) {
            reportFormatError(path);
        }
        return {kProfileInvalid, std::move(problem)};
    }
    return {kProfileValid, {}};
}

int ValidateProfileFile(const std::filesystem::path& path,
                        const FormatErrorReporter& reportFormatError) {
    return ExamineProfileFile(path, reportFormatError).result;
}

namespace {

constexpr const char* kEndsEarly = "the file ends before the size its header gives";

// Hands out a profile file's bytes in order, from a file or from memory, so that each part
// lands straight in the buffer that keeps it.
class StoreSource {
  public:
    virtual ~StoreSource() = default;
    // Bytes left to read.
    virtual std::uint64_t remaining() const = 0;
    virtual Status Read(std::span<std::uint8_t> into) = 0;
};

// Each Read consumes bytes from the front of the span.
class MemorySource final : public StoreSource {
  public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t remaining() const override { return bytes_.size(); }
    Status Read(std::span<std::uint8_t> into) override {
        // A request for more than is left fails without copying anything or moving the span.
        if (into.size() > bytes_.size()) {
            return Error{kEndsEarly};
        }
        std::copy_n(bytes_.begin(), into.size(), into.begin());
        bytes_ = bytes_.subspan(into.size());
        return Status::Ok();
    }

  private:
    std::span<const std::uint8_t> bytes_;
};

class FileSource final : public StoreSource {
  public:
    // Starts from the file's size and shrinks only after a successful read, so remaining() tracks
    // the file's unread bytes.
    explicit FileSource(RegularFileReader& file) : file_(file), remaining_(file.size()) {}
    std::uint64_t remaining() const override { return remaining_; }
    Status Read(std::span<std::uint8_t> into) override {
        // Checked before reading, so a truncated file gets the same message, with its path, as in
        // MemorySource.
        if (into.size() > remaining_) {
            return Error{"'" + file_.path().string() + "': " + kEndsEarly};
        }
        auto read = file_.ReadExactly(into);
        if (read) {
            remaining_ -= into.size();
        }
        return read;
    }

  private:
    RegularFileReader& file_;
    std::uint64_t remaining_;
};

// The text starting at offset in the string area, if a terminator follows inside it.
std::optional<std::u16string> TextInArea(std::span<const std::uint8_t> area, std::size_t offset) {
    // Scans whole UTF-16 units from offset up to a 0 unit. For example, units 'a','b',0 at offset
    // 0 give end 4 and the text "ab"; in an 8-byte area, a nonzero unit at offset 6 pushes end to
    // 8 and gives no text.
    std::size_t end = offset;
    while (end + 1 < area.size() && ReadU16(area, end) != 0) {
        end += 2;
    }
    if (end + 1 >= area.size()) {
        return std::nullopt;
    }
    // Holds (end - offset) / 2 units, without the terminator.
    std::u16string text((end - offset) / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(ReadU16(area, offset + 2 * i));
    }
    return text;
}

// name, when given, opens the messages about the file's format.
Result<LoadedStore> ReadStore(StoreSource& source, const std::string& name) {
    auto formatError = [&](std::string message) {
        return Error{name.empty() ? std::move(message) : "'" + name + "': " + message};
    };
    // Refused before anything is read or allocated.
    if (source.remaining() < kStoreImageSize) {
        return formatError("too short to be a profile file");
    }
    // The vectors below are sized from header values, so running out of memory becomes a format
    // error, not an exception.
    try {
        LoadedStore loaded;
        if (auto read = source.Read(loaded.image.bytes()); !read) {
            return read.error();
        }
        const std::size_t macroCount = loaded.image.macroCount();
        const std::uint64_t stringBytes = loaded.image.stringBytes();
        // Nothing is allocated for a part the file does not hold, whatever the header says.
        if (macroCount > kMaxMacros) {
            return formatError("it lists more than " + std::to_string(kMaxMacros) + " macros");
        }
        // Every record and the whole string area must still be in the source before anything is
        // resized. With at most kMaxMacros macros, the product stays small.
        if (source.remaining() < macroCount * kMacroRecordSize + stringBytes) {
            return formatError(kEndsEarly);
        }
        loaded.macros.resize(macroCount);
        std::vector<std::uint16_t> ids;
        for (MacroRecord& macro : loaded.macros) {
            if (auto read = source.Read(macro.bytes()); !read) {
                return read.error();
            }
            // The ids are collected as the records arrive, and checked only once every record has
            // been read.
            ids.push_back(macro.id());
        }
        if (Status unique = CheckMacroIds(ids); !unique) {
            return formatError(unique.error().message);
        }
        std::vector<std::uint8_t> area(static_cast<std::size_t>(stringBytes));
        if (auto read = source.Read(area); !read) {
            return read.error();
        }
        // One slot per entry. Entries whose types own no text keep an empty slot.
        loaded.texts.resize(kEntryCount);
        for (int e = 0; e < kEntryCount; ++e) {
            const AssignmentEntry entry = loaded.image.Entry(e);
            if (OwnsText(entry.type)) {
                // Clearing the low bit makes the offset even, on a unit boundary. For example, a
                // value of 7 reads the text at 6.
                loaded.texts[static_cast<std::size_t>(e)] = TextInArea(area, entry.value & ~1u);
            }
        }
        return loaded;
    } catch (const std::bad_alloc&) {
        return formatError("out of memory");
    }
}

}  // namespace

Result<LoadedStore> ReadStoreFile(const std::filesystem::path& path) {
    auto opened = RegularFileReader::Open(path);
    if (!opened) {
        return opened.error();
    }
    // The reader lives until ReadStore returns, and the source holds only a reference to it.
    FileSource source(opened.value());
    return ReadStore(source, path.string());
}

Result<LoadedStore> ParseStoreFile(std::span<const std::uint8_t> bytes) {
    MemorySource source(bytes);
    // An empty name, so the format messages carry no file prefix.
    return ReadStore(source, {});
}

void InstallLoadedStore(WorkingStore& store, LoadedStore loaded) {
    // Holds the lock so the image, the macros and the texts are replaced together.
    auto lock = store.Lock();
    store.InstallImage(std::move(loaded.image));
    store.macros() = std::move(loaded.macros);
    store.InstallTexts(std::move(loaded.texts));
}

Status LoadStoreFile(const std::filesystem::path& path, WorkingStore& store) {
    // The whole file is read and checked before the store is touched.
    auto loaded = ReadStoreFile(path);
    if (!loaded) {
        return loaded.error();
    }
    InstallLoadedStore(store, std::move(loaded).value());
    return Status::Ok();
}

namespace {

// Brings the image's header and the program and text entries' offsets up to date and gives
// the string area that goes with them. The caller holds the store's lock.
std::vector<std::uint8_t> PrepareStoreFile(WorkingStore& store) {
    // Dereferenced without a check. Both callers return early when there is no image.
    StoreImage& image = *store.image();
    const std::uint32_t stringBytes = store.stringBytes();
    InitStoreHeader(image, store.macroCount(), stringBytes, 0);

    // Zero-filled, so every byte that no text writes stays 0.
    std::vector<std::uint8_t> area(stringBytes, 0);
    std::uint32_t offset = 0;
    for (int e = 0; e < kEntryCount; ++e) {
        AssignmentEntry entry = image.Entry(e);
        if (!OwnsText(entry.type)) {
            continue;
        }
        const auto& text = store.TextAt(e);
        // A text is placed only if it fits what is left of stringBytes. Offsets are handed out in
        // entry order, each text directly after the one before.
        if (text && offset + WorkingStore::TextSize(*text) <= stringBytes) {
            for (std::size_t i = 0; i < text->size(); ++i) {
                WriteU16(area, offset + 2 * i, static_cast<std::uint16_t>((*text)[i]));
            }
            entry.value = offset;
            offset += WorkingStore::TextSize(*text);
        } else {
            // An entry that lost its text points past the area, so it reads back without
            // one instead of borrowing another entry's text.
            entry.value = stringBytes;
        }
        image.SetEntry(e, entry);
    }
    return area;
}

// The file's parts in order: the image, each macro record, the string area.
std::vector<std::span<const std::uint8_t>> StoreFilePieces(const WorkingStore& store,
                                                           std::span<const std::uint8_t> area) {
    // The spans point into the store's own buffers and into area. They stay valid only while the
    // lock is held and area lives.
    std::vector<std::span<const std::uint8_t>> pieces;
    pieces.reserve(store.macros().size() + 2);
    pieces.push_back(store.image()->bytes());
    for (const MacroRecord& macro : store.macros()) {
        pieces.push_back(macro.bytes());
    }
    pieces.push_back(area);
    return pieces;
}

}  // namespace

std::vector<std::uint8_t> BuildStoreFile(WorkingStore& store) {
    // The lock covers both the header rewrite and the copy, so the bytes come from one state of
    // the store.
    auto lock = store.Lock();
    if (!store.image()) {
        return {};
    }
    const std::vector<std::uint8_t> area = PrepareStoreFile(store);
    std::vector<std::uint8_t> file;
    // Reserves the file's exact length: the image, every record and the area.
    file.reserve(kStoreImageSize + store.macroCount() * kMacroRecordSize + area.size());
    for (const auto piece : StoreFilePieces(store, area)) {
        file.insert(file.end(), piece.begin(), piece.end());
    }
    return file;
}

// Works in two passes: the first drops texts and sums the area's size, the second gives out
// offsets. Since the size comes from the kept texts themselves, every kept text fits, unlike in
// PrepareStoreFile.
LoadedStore LaidOutAsStoreFile(LoadedStore loaded) {
    StoreImage& image = loaded.image;
    loaded.texts.resize(kEntryCount);
    // Only the entries whose types own a text keep one, and each takes its room in the area.
    std::uint32_t stringBytes = 0;
    for (int e = 0; e < kEntryCount; ++e) {
        auto& text = loaded.texts[static_cast<std::size_t>(e)];
        // A text on an entry whose type owns none is dropped before it is counted.
        if (text && !OwnsText(image.Entry(e).type)) {
            text.reset();
        }
        if (text) {
            stringBytes += WorkingStore::TextSize(*text);
        }
    }
    // The macro count is cast to 16 bits for the header.
    InitStoreHeader(image, static_cast<std::uint16_t>(loaded.macros.size()), stringBytes, 0);
    // As PrepareStoreFile places the texts and ReadStore finds them again.
    std::uint32_t offset = 0;
    for (int e = 0; e < kEntryCount; ++e) {
        AssignmentEntry entry = image.Entry(e);
        if (!OwnsText(entry.type)) {
            continue;
        }
        auto& text = loaded.texts[static_cast<std::size_t>(e)];
        if (text) {
            entry.value = offset;
            offset += WorkingStore::TextSize(*text);
            // find gives npos when there is no NUL, and min then keeps the whole text.
            text->resize(std::min(text->size(), text->find(u'\0')));  // the terminator a file has
        } else {
            // Points just past the area, so the entry reads back with no text.
            entry.value = stringBytes;
        }
        image.SetEntry(e, entry);
    }
    return loaded;
}

Status SaveStoreFile(const std::filesystem::path& path, WorkingStore& store) {
    // Holds the lock for the whole write, so the store cannot change while its pieces are being
    // written.
    auto lock = store.Lock();
    if (!store.image()) {
        return Error{"There is no configuration to save"};
    }
    try {
        const std::vector<std::uint8_t> area = PrepareStoreFile(store);
        return WriteFileAtomically(path, StoreFilePieces(store, area));
    } catch (const std::bad_alloc&) {
        return Error{"Out of memory while saving '" + path.string() + "'"};
    }
}

}  // namespace q804::model
