// Decoding of .ico files (directory entry, BITMAPINFOHEADER, bottom-up BGRA rows), the table
// of the program's icons, decoded on first use, and their scaling for a scaled desktop.
#include "icons.h"

#include <cairo.h>

#include <algorithm>
#include <memory>

#include "embedded_icons.h"

namespace standin {

namespace {

// Reads a little-endian 16-bit field, the byte order of every number in an .ico file; the caller
// must make sure two bytes are there.
std::uint32_t Read16(const unsigned char* at) {
    return static_cast<std::uint32_t>(at[0] | (at[1] << 8));
}

std::uint32_t Read32(const unsigned char* at) {
    // The low half comes first, so the bytes 01 02 03 04 read as 0x04030201.
    return Read16(at) | (Read16(at + 2) << 16);
}

// The directory header is three 16-bit fields (reserved, type, count), followed by one 16-byte
// entry per image; each image starts with a 40-byte info header.
constexpr std::size_t DirectorySize = 6;
constexpr std::size_t EntrySize = 16;
constexpr std::uint32_t InfoHeaderSize = 40;

// The image's pixel rows start right after its info header, whose first field gives that header's
// own size.
std::optional<IconImage> DecodeImage(const unsigned char* bytes, std::size_t size) {
    if (size < InfoHeaderSize || Read32(bytes) < InfoHeaderSize) return std::nullopt;
    const auto width = static_cast<std::int32_t>(Read32(bytes + 4));
    // The height counts the colour rows and the AND mask below them.
    const auto doubleHeight = static_cast<std::int32_t>(Read32(bytes + 8));
    const std::uint32_t bitCount = Read16(bytes + 14);
    const std::uint32_t compression = Read32(bytes + 16);
    // Only 32-bit uncompressed images pass. Their alpha carries the transparency, so the AND mask
    // after the colour rows is never read.
    if (width <= 0 || width > 256 || doubleHeight <= 0 || doubleHeight > 512 || bitCount != 32 ||
        compression != 0) {
        return std::nullopt;
    }
    // A header of 32 by 64 gives 32 rows; an odd height rounds down, and a height of 1 gives an
    // empty image.
    const int height = doubleHeight / 2;
    const auto rowBytes = static_cast<std::size_t>(width) * 4;
    const std::size_t start = Read32(bytes);
    // The check divides instead of multiplying, so a large height cannot overflow. For a width of
    // 16 (64 bytes a row) and 16 rows, 1024 bytes must follow `start`. 32-bit rows need no
    // padding.
    if (start > size || (size - start) / rowBytes < static_cast<std::size_t>(height)) {
        return std::nullopt;
    }
    IconImage image;
    image.width = width;
    image.height = height;
    image.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom-up, so the top row of the image is the last one stored.
        const unsigned char* row =
            bytes + start + static_cast<std::size_t>(height - 1 - y) * rowBytes;
        // Each pixel is B, G, R, A in memory: a little-endian 0xAARRGGBB.
        for (int x = 0; x < width; ++x) image.pixels.push_back(Read32(row + 4 * x));
    }
    return image;
}

// Rounds to the nearest value: a channel of 200 at alpha 128 gives (25600 + 127) / 255 = 100.
std::uint32_t Premultiplied(std::uint32_t pixel) {
    const std::uint32_t alpha = pixel >> 24;
    auto channel = [&](int shift) {
        return (((pixel >> shift) & 0xFF) * alpha + 127) / 255 << shift;
    };
    return alpha << 24 | channel(16) | channel(8) | channel(0);
}

// Alpha 0 gives transparent black. The clamp keeps a channel above its alpha within 255. The round
// trip loses a little: 100 at alpha 128 gives (25500 + 64) / 128 = 199, not 200.
std::uint32_t Unpremultiplied(std::uint32_t pixel) {
    const std::uint32_t alpha = pixel >> 24;
    if (alpha == 0) return 0;
    auto channel = [&](int shift) {
        return std::min<std::uint32_t>(255, (((pixel >> shift) & 0xFF) * 255 + alpha / 2) / alpha)
               << shift;
    };
    return alpha << 24 | channel(16) | channel(8) | channel(0);
}

struct LoadedIcon {
    unsigned id = 0;
    IconImage image;
};

// The icons are decoded on the first call only. Embedded icons that fail to decode are left out,
// so ProgramIcon gives null for their ids. Each icon has its own allocation, because its address
// is its handle.
const std::vector<std::unique_ptr<LoadedIcon>>& Loaded() {
    static const auto loaded = [] {
        std::vector<std::unique_ptr<LoadedIcon>> icons;
        for (std::size_t i = 0; i < embeddedIconCount; ++i) {
            const EmbeddedIcon& embedded = embeddedIcons[i];
            if (auto image = DecodeIco(embedded.bytes, embedded.size)) {
                icons.push_back(std::make_unique<LoadedIcon>(LoadedIcon{embedded.id, *image}));
            }
        }
        return icons;
    }();
    return loaded;
}

}  // namespace

std::optional<IconImage> DecodeIco(const unsigned char* bytes, std::size_t size) {
    // The header must have the reserved field 0 and type 1.
    if (bytes == nullptr || size < DirectorySize || Read16(bytes) != 0 || Read16(bytes + 2) != 1) {
        return std::nullopt;
    }
    const std::uint32_t count = Read16(bytes + 4);
    // Entries are tried in order, and the first one that decodes wins. A directory cut short ends
    // the search, while an entry pointing outside the file is skipped.
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = DirectorySize + i * EntrySize;
        if (entry + EntrySize > size) break;
        const std::size_t length = Read32(bytes + entry + 8);
        const std::size_t offset = Read32(bytes + entry + 12);
        // Written as a subtraction so that offset + length cannot overflow.
        if (offset > size || length > size - offset) continue;
        if (auto image = DecodeImage(bytes + offset, length)) return image;
    }
    return std::nullopt;
}

IconImage ScaledIcon(const IconImage& icon, int width, int height) {
    // cairo's pixels are premultiplied; the icon's are not, on the way in or out.
    cairo_surface_t* source =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, icon.width, icon.height);
    // The surface is flushed before its pixels are written directly, and marked dirty afterwards
    // so cairo reads the new data.
    cairo_surface_flush(source);
    unsigned char* sourceData = cairo_image_surface_get_data(source);
    const int sourceStride = cairo_image_surface_get_stride(source);
    for (int y = 0; y < icon.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(sourceData + y * sourceStride);
        for (int x = 0; x < icon.width; ++x) {
            row[x] = Premultiplied(icon.pixels[static_cast<std::size_t>(y * icon.width + x)]);
        }
    }
    cairo_surface_mark_dirty(source);

    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(target);
    // Stretches the source to fill the target: 32 pixels drawn at 48 gives a factor of 1.5.
    cairo_scale(cr, static_cast<double>(width) / icon.width,
                static_cast<double>(height) / icon.height);
    cairo_set_source_surface(cr, source, 0, 0);
    // Edge pixels are not blended with the transparent nothing outside the picture.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);

    IconImage scaled;
    scaled.width = width;
    scaled.height = height;
    scaled.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const unsigned char* targetData = cairo_image_surface_get_data(target);
    const int targetStride = cairo_image_surface_get_stride(target);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(targetData + y * targetStride);
        // Each premultiplied pixel is converted back to the straight alpha that IconImage holds.
        for (int x = 0; x < width; ++x) scaled.pixels.push_back(Unpremultiplied(row[x]));
    }
    cairo_surface_destroy(target);
    cairo_surface_destroy(source);
    return scaled;
}

HICON ProgramIcon(unsigned id) {
    // A handle is the address of the decoded icon, which lives as long as the process.
    for (const auto& icon : Loaded()) {
        if (icon->id == id) return reinterpret_cast<HICON>(icon.get());
    }
    return nullptr;
}

const IconImage* FindIcon(HICON icon) {
    if (icon == nullptr) return nullptr;
    for (const auto& loaded : Loaded()) {
        if (reinterpret_cast<HICON>(loaded.get()) == icon) return &loaded->image;
    }
    return nullptr;
}

const IconImage* ShownIcon(HICON own) {
    // A handle that is not one of the program's icons gives null rather than the fallback icon.
    if (own != nullptr) return FindIcon(own);
    const LoadedIcon* first = nullptr;
    for (const auto& loaded : Loaded()) {
        // With duplicate ids, the first loaded icon is kept, because the comparison is strict.
        if (first == nullptr || loaded->id < first->id) first = loaded.get();
    }
    return first == nullptr ? nullptr : &first->image;
}

}  // namespace standin
