#include "ui/skin/skin_image.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "common/file_io.h"
#include "ui/skin/layout/skin_layout.h"

namespace q804 {

namespace {

// How much of a picture's start is read to learn its format and size, enough for the
// headers of every format the skins use; and how much of its end tells whether it is whole.
constexpr qsizetype kHeadBytes = 16 * 1024;
constexpr qsizetype kTailBytes = 64;

Error PictureError(const std::filesystem::path& file, const std::string& what) {
    return Error{what + ": " + file.string(), ErrorCode::kFile, "", file.string()};
}

std::uint32_t Le32(const QByteArray& data, qsizetype at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = value << 8 | static_cast<std::uint8_t>(data[at + i]);
    }
    return value;
}

std::uint16_t Le16(const QByteArray& data, qsizetype at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(data[at]) |
                                      static_cast<std::uint8_t>(data[at + 1]) << 8);
}

// Whether one of the last `window` bytes starts `marker`.
bool EndsNear(const QByteArray& data, const QByteArray& marker, qsizetype window) {
    const qsizetype from = std::max<qsizetype>(0, data.size() - window);
    return data.indexOf(marker, from) >= 0;
}

// The BMP's pixel rows must all be in the file: Qt's reader leaves missing rows undefined.
// `data` is the file's start, `fileBytes` its whole size.
bool BmpComplete(const QByteArray& data, std::uint64_t fileBytes) {
    constexpr qsizetype kFileHeader = 14;
    if (data.size() < kFileHeader + 16) {
        return false;
    }
    const std::uint64_t offset = Le32(data, 10);
    const std::uint32_t headerSize = Le32(data, kFileHeader);
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint32_t bits = 0;
    std::uint32_t compression = 0;
    std::uint64_t imageBytes = 0;
    if (headerSize == 12) {  // the old OS/2 header
        width = Le16(data, 18);
        height = Le16(data, 20);
        bits = Le16(data, 24);
    } else {
        if (data.size() < kFileHeader + 24) {
            return false;
        }
        width = static_cast<std::uint64_t>(std::llabs(static_cast<std::int32_t>(Le32(data, 18))));
        height = static_cast<std::uint64_t>(std::llabs(static_cast<std::int32_t>(Le32(data, 22))));
        bits = Le16(data, 28);
        compression = Le32(data, 30);
        imageBytes = Le32(data, 34);
    }
    constexpr std::uint32_t kRgb = 0;
    constexpr std::uint32_t kBitFields = 3;
    std::uint64_t needed = 0;
    if (compression == kRgb || compression == kBitFields) {
        const std::uint64_t stride = (width * bits + 31) / 32 * 4;
        needed = offset + stride * height;
    } else {
        needed = offset + imageBytes;  // run-length coded: the header says how much follows
    }
    return needed <= fileBytes;
}

// Why a picture whose header reads well is still incomplete, if it is: `head` is the file's
// start, `tail` its last bytes (up to kTailBytes), `fileBytes` its size.
std::optional<std::string> CutShort(const QByteArray& head, const QByteArray& tail,
                                    std::uint64_t fileBytes, const QByteArray& format) {
    if (format == "jpeg" || format == "jpg") {
        // The end-of-image marker: inside the coded data 0xFF is always followed by 0x00 or
        // a restart marker, so 0xFF 0xD9 near the end means the end is there.
        if (!EndsNear(tail, QByteArray("\xFF\xD9", 2), kTailBytes)) {
            return "the JPEG picture is cut short (no end marker)";
        }
    } else if (format == "png") {
        // The closing chunk, with its CRC: it never changes.
        if (!EndsNear(tail, QByteArray("IEND\xAE\x42\x60\x82", 8), kTailBytes)) {
            return "the PNG picture is cut short (no IEND chunk)";
        }
    } else if (format == "bmp") {
        if (!BmpComplete(head, fileBytes)) {
            return "the BMP picture is cut short (its rows do not all follow its header)";
        }
    }
    return std::nullopt;
}

Error FileError(Error error, const std::filesystem::path& file) {
    error.argument = file.string();
    return error;
}

// Opens a picture file for reading. The reader refuses folders, FIFOs and devices up front,
// so a bad name can never block the program on a stream.
Result<RegularFileReader> OpenPicture(const std::filesystem::path& file) {
    auto opened = RegularFileReader::Open(file);
    if (!opened) {
        return FileError(opened.error(), file);
    }
    if (opened.value().size() == 0) {
        return PictureError(file, "empty picture file");
    }
    if (opened.value().size() > kMaxSkinPictureBytes) {
        return PictureError(file, "picture file too large");
    }
    return opened;
}

// The next `count` bytes of the file into `into` (resized to them).
Status ReadInto(RegularFileReader& reader, QByteArray& into, qsizetype count,
                const std::filesystem::path& file) {
    into.resize(count);
    if (Status read = reader.ReadExactly(std::span<std::uint8_t>(
            reinterpret_cast<std::uint8_t*>(into.data()), static_cast<std::size_t>(count)));
        !read) {
        return FileError(read.error(), file);
    }
    return Status::Ok();
}

// The whole file.
Result<QByteArray> ReadPicture(const std::filesystem::path& file) {
    auto opened = OpenPicture(file);
    if (!opened) {
        return opened.error();
    }
    QByteArray bytes;
    if (Status read =
            ReadInto(opened.value(), bytes, static_cast<qsizetype>(opened.value().size()), file);
        !read) {
        return read.error();
    }
    return bytes;
}

struct Header {
    QSize size;
    QByteArray format;
};

// What the picture's header says, from the file's start (or all of it).
Result<Header> ReadHeader(const QByteArray& start, const std::filesystem::path& file) {
    QByteArray bytes = start;  // shared, not copied: the buffer only reads it
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    Header header{reader.size(), QByteArray()};
    if (!reader.canRead() || !header.size.isValid() || header.size.isEmpty()) {
        return PictureError(file, "not a picture (" + reader.errorString().toStdString() + ")");
    }
    if (header.size.width() > kMaxSkinPictureSide || header.size.height() > kMaxSkinPictureSide) {
        return PictureError(file, "picture too large");
    }
    header.format = reader.format();
    return header;
}

Result<QImage> Decode(const QByteArray& fileData, QSize expected,
                      const std::filesystem::path& file) {
    QByteArray bytes = fileData;  // shared, not copied
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull()) {
        return PictureError(file, "not a picture (" + reader.errorString().toStdString() + ")");
    }
    if (image.size() != expected) {
        return PictureError(file, "the picture changed since it was checked");
    }
    return image;
}

// The checks of CheckSkinPicture on one file; the size is the picture's own.
Result<QSize> CheckFile(const std::filesystem::path& file) {
    auto opened = OpenPicture(file);
    if (!opened) {
        return opened.error();
    }
    RegularFileReader& reader = opened.value();
    const std::uint64_t fileBytes = reader.size();
    // Only the start and the end are kept: a window's pictures are a megabyte, which would
    // be held for nothing, and in this program's start every page touched shows.
    QByteArray head;
    const auto headBytes = static_cast<qsizetype>(std::min<std::uint64_t>(fileBytes, kHeadBytes));
    if (Status read = ReadInto(reader, head, headBytes, file); !read) {
        return read.error();
    }
    QByteArray tail = head.right(kTailBytes);
    // The rest passes through a small buffer on the stack, for its last bytes only.
    std::array<std::uint8_t, 16 * 1024> chunk;
    for (std::uint64_t left = fileBytes - static_cast<std::uint64_t>(headBytes); left > 0;) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
        if (Status read = reader.ReadExactly(std::span(chunk.data(), count)); !read) {
            return FileError(read.error(), file);
        }
        tail.append(reinterpret_cast<const char*>(chunk.data()), static_cast<qsizetype>(count));
        tail = tail.right(kTailBytes);
        left -= count;
    }
    auto header = ReadHeader(head, file);
    if (!header && static_cast<std::uint64_t>(headBytes) < fileBytes) {
        // A header reaching beyond the start read (a large embedded profile): read it all.
        auto whole = ReadPicture(file);
        if (!whole) {
            return whole.error();
        }
        header = ReadHeader(whole.value(), file);
    }
    if (!header) {
        return header.error();
    }
    if (auto why = CutShort(head, tail, fileBytes, header.value().format)) {
        return PictureError(file, *why);
    }
    return header.value().size;
}

// The checks of CheckSkinPicture on a picture read whole, and its pixels.
Result<QImage> LoadFile(const std::filesystem::path& file) {
    auto bytes = ReadPicture(file);
    if (!bytes) {
        return bytes.error();
    }
    auto header = ReadHeader(bytes.value(), file);
    if (!header) {
        return header.error();
    }
    const auto fileBytes = static_cast<std::uint64_t>(bytes.value().size());
    if (auto why = CutShort(bytes.value(), bytes.value().right(kTailBytes), fileBytes,
                            header.value().format)) {
        return PictureError(file, *why);
    }
    return Decode(bytes.value(), header.value().size, file);
}

// A scaled picture's own size must be its window size times the scale.
std::optional<std::string> UnevenScaled(QSize pixels, int scale) {
    if (pixels.width() % scale != 0 || pixels.height() % scale != 0) {
        return "its size " + std::to_string(pixels.width()) + " x " +
               std::to_string(pixels.height()) + " is no multiple of its scale " +
               std::to_string(scale);
    }
    return std::nullopt;
}

// The scaled picture beside `file`, loaded by `load`, where the skin has one that can be used;
// `pixelsOf` tells its own size. One that cannot be used is never an error: the plain picture
// stands in for it, and `refused` says why.
template <typename T, typename Load, typename PixelsOf>
std::optional<T> TryScaled(const std::filesystem::path& file, int scale, Load load,
                           PixelsOf pixelsOf, std::string& refused) {
    if (scale <= 1) {
        return std::nullopt;
    }
    const std::filesystem::path scaled = ScaledSkinPicture(file, scale);
    std::error_code absent;
    if (!std::filesystem::exists(scaled, absent)) {
        return std::nullopt;
    }
    Result<T> loaded = load(scaled);
    std::optional<std::string> why;
    if (!loaded) {
        why = loaded.error().message;
    } else {
        why = UnevenScaled(pixelsOf(loaded.value()), scale);
    }
    if (why) {
        refused = scaled.string() + " cannot be used (" + *why + "); the plain picture is shown";
        return std::nullopt;
    }
    return std::move(loaded).value();
}

}  // namespace

int PreferredSkinScale() {
    // The largest ratio of the session's screens; QT_SCALE_FACTOR counts in it too.
    return qGuiApp != nullptr && qGuiApp->devicePixelRatio() >= 1.5 ? kHighSkinScale : 1;
}

std::filesystem::path ScaledSkinPicture(const std::filesystem::path& file, int scale) {
    if (scale <= 1) {
        return file;
    }
    std::filesystem::path scaled = file;
    scaled.replace_filename(ScaledPictureName(file.filename().string(), scale));
    return scaled;
}

Result<CheckedPicture> CheckSkinPicture(const std::filesystem::path& file, int scale) {
    std::string refused;
    if (auto size = TryScaled<QSize>(
            file, scale, CheckFile, [](QSize s) { return s; }, refused)) {
        return CheckedPicture{*size / scale, scale, ScaledSkinPicture(file, scale), {}};
    }
    auto size = CheckFile(file);
    if (!size) {
        return size.error();
    }
    return CheckedPicture{size.value(), 1, file, std::move(refused)};
}

Result<QImage> DecodeSkinPicture(const CheckedPicture& picture) {
    auto bytes = ReadPicture(picture.file);
    if (!bytes) {
        return bytes.error();
    }
    auto image = Decode(bytes.value(), picture.size * picture.scale, picture.file);
    if (image) {
        image.value().setDevicePixelRatio(picture.scale);
    }
    return image;
}

Result<QImage> LoadSkinPicture(const std::filesystem::path& file, int scale,
                               std::string* scaledRefused) {
    // Read once, checked and decoded from memory: the small pictures of the panels.
    std::string refused;
    if (auto image = TryScaled<QImage>(
            file, scale, LoadFile, [](const QImage& i) { return i.size(); }, refused)) {
        image->setDevicePixelRatio(scale);
        return *std::move(image);
    }
    if (!refused.empty()) {
        if (scaledRefused != nullptr) {
            *scaledRefused = refused;
        } else {
            qWarning("%s", refused.c_str());
        }
    }
    return LoadFile(file);
}

Result<ImageSet> LoadImageSet(const std::filesystem::path& skinDir, const ImageSetNames& names,
                              QSize clientSize, int scale) {
    std::map<std::string_view, StatePicture> opened;
    std::optional<Error> failure;
    auto get = [&](std::string_view name) {
        if (auto found = opened.find(name); found != opened.end()) {
            return found->second;
        }
        auto picture = StatePicture::Open(skinDir / std::string(name), clientSize, scale);
        if (!picture) {
            if (!failure) {
                failure = picture.error();
            }
            return StatePicture();
        }
        opened.emplace(name, picture.value());
        return picture.value();
    };
    ImageSet set;
    set.normal = get(names.normal);
    set.hover = get(names.hover);
    set.pressed = get(names.pressed);
    set.disabled = get(names.disabled);
    set.checked = set.disabled;
    if (failure) {
        return *failure;
    }
    return set;
}

}  // namespace q804
