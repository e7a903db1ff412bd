#include "ui/skin/skin_image.h"

#include <QBuffer>
#include <QImageReader>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "common/file_io.h"

namespace q804 {

namespace {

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
bool BmpComplete(const QByteArray& data) {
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
    return needed <= static_cast<std::uint64_t>(data.size());
}

// Why a picture whose header reads well is still incomplete, if it is.
std::optional<std::string> CutShort(const QByteArray& data, const QByteArray& format) {
    if (format == "jpeg" || format == "jpg") {
        // The end-of-image marker: inside the coded data 0xFF is always followed by 0x00 or
        // a restart marker, so 0xFF 0xD9 near the end means the end is there.
        if (!EndsNear(data, QByteArray("\xFF\xD9", 2), 64)) {
            return "the JPEG picture is cut short (no end marker)";
        }
    } else if (format == "png") {
        // The closing chunk, with its CRC: it never changes.
        if (!EndsNear(data, QByteArray("IEND\xAE\x42\x60\x82", 8), 64)) {
            return "the PNG picture is cut short (no IEND chunk)";
        }
    } else if (format == "bmp") {
        if (!BmpComplete(data)) {
            return "the BMP picture is cut short (its rows do not all follow its header)";
        }
    }
    return std::nullopt;
}

}  // namespace

Result<CheckedPicture> CheckSkinPicture(const std::filesystem::path& file) {
    // The reader refuses folders, FIFOs and devices up front, so a bad name can never block
    // the program on a stream.
    auto opened = RegularFileReader::Open(file);
    if (!opened) {
        Error error = opened.error();
        error.argument = file.string();
        return error;
    }
    const std::uint64_t size = opened.value().size();
    if (size == 0) {
        return PictureError(file, "empty picture file");
    }
    if (size > kMaxSkinPictureBytes) {
        return PictureError(file, "picture file too large");
    }
    // Straight into the buffer that keeps the bytes: a window's pictures are a megabyte,
    // and every page touched twice shows in the start.
    CheckedPicture checked;
    checked.bytes = QByteArray(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (Status read = opened.value().ReadExactly(std::span<std::uint8_t>(
            reinterpret_cast<std::uint8_t*>(checked.bytes.data()), static_cast<std::size_t>(size)));
        !read) {
        Error error = read.error();
        error.argument = file.string();
        return error;
    }
    QBuffer buffer(&checked.bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    checked.size = reader.size();
    if (!reader.canRead() || !checked.size.isValid() || checked.size.isEmpty()) {
        return PictureError(file, "not a picture (" + reader.errorString().toStdString() + ")");
    }
    if (checked.size.width() > kMaxSkinPictureSide || checked.size.height() > kMaxSkinPictureSide) {
        return PictureError(file, "picture too large");
    }
    if (auto why = CutShort(checked.bytes, reader.format())) {
        return PictureError(file, *why);
    }
    return checked;
}

Result<QImage> DecodeSkinPicture(const CheckedPicture& picture, const std::filesystem::path& file) {
    QByteArray bytes = picture.bytes;  // shared, not copied: the buffer only reads it
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull() || image.size() != picture.size) {
        return PictureError(file, "not a picture (" + reader.errorString().toStdString() + ")");
    }
    return image;
}

Result<QImage> LoadSkinPicture(const std::filesystem::path& file) {
    auto checked = CheckSkinPicture(file);
    if (!checked) {
        return checked.error();
    }
    return DecodeSkinPicture(checked.value(), file);
}

Result<ImageSet> LoadImageSet(const std::filesystem::path& skinDir, const ImageSetNames& names,
                              QSize clientSize) {
    std::map<std::string_view, StatePicture> opened;
    std::optional<Error> failure;
    auto get = [&](std::string_view name) {
        if (auto found = opened.find(name); found != opened.end()) {
            return found->second;
        }
        auto picture = StatePicture::Open(skinDir / std::string(name), clientSize);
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
