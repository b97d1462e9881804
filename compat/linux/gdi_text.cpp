// GDI's TextOutA: Latin-1 text laid out with a font's hinted advances, its glyphs rendered once
// each by cairo into runs of coverage and copied into the window's pixels from then on. Going
// through cairo for every string cost the timer more than all its shapes together.
#include <cairo-ft.h>
#include <ft2build.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include FT_FREETYPE_H

#include "gdi_drawing.h"

namespace standin::gdi {

namespace {

std::string Latin1ToUtf8(const char* text, int length) {
    std::string utf8;
    for (int i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

// Pixels of a glyph's image in one row with the same coverage, from the glyph's origin.
struct CoverageRun {
    int row = 0;
    int left = 0;
    int length = 0;
    std::uint8_t coverage = 0;
};

// A character's glyph, how far it moves the pen, and its image once it has been drawn.
struct MappedGlyph {
    unsigned long index = 0;
    double xAdvance = 0;
    double yAdvance = 0;
    bool mapped = false;
    bool rendered = false;
    std::vector<CoverageRun> runs;
};

// The font a context's selection resolves to, scaled for drawing without a transformation, as
// cairo would choose it from the face, size and options. Made once per font and kept.
cairo_scaled_font_t* ScaledFont(const fonts::ResolvedFont& font) {
    static std::map<const fonts::ResolvedFont*, cairo_scaled_font_t*> scaled;
    auto found = scaled.find(&font);
    if (found == scaled.end()) {
        cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
        cairo_t* cr = cairo_create(scratch);
        cairo_set_font_face(cr, font.face);
        cairo_set_font_matrix(cr, &font.matrix);
        fonts::ApplyTextOptions(cr, font.antialiased);
        found = scaled.emplace(&font, cairo_scaled_font_reference(cairo_get_scaled_font(cr))).first;
        cairo_destroy(cr);
        cairo_surface_destroy(scratch);
    }
    return found->second;
}

void Map(cairo_scaled_font_t* scaled, unsigned char character, MappedGlyph& glyph) {
    glyph.mapped = true;
    const std::string utf8 = Latin1ToUtf8(reinterpret_cast<const char*>(&character), 1);
    cairo_glyph_t* mapped = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(scaled, 0, 0, utf8.c_str(), static_cast<int>(utf8.size()),
                                         &mapped, &count, nullptr, nullptr,
                                         nullptr) != CAIRO_STATUS_SUCCESS) {
        return;
    }
    if (count == 1) {
        cairo_text_extents_t extents;
        cairo_scaled_font_glyph_extents(scaled, mapped, 1, &extents);
        glyph.index = mapped[0].index;
        glyph.xAdvance = extents.x_advance;
        glyph.yAdvance = extents.y_advance;
    }
    cairo_glyph_free(mapped);
}

void AddRun(MappedGlyph& glyph, int row, int left, int length, unsigned char coverage) {
    if (coverage != 0 && length > 0) glyph.runs.push_back({row, left, length, coverage});
}

// Asks FreeType for the glyph's image as cairo would (the same face, size and hinting), which
// spares the process cairo's glyph compositing and its quarter-megabyte glyph cache.
bool RenderWithFreeType(cairo_scaled_font_t* scaled, bool antialiased, MappedGlyph& glyph) {
    if (cairo_scaled_font_get_type(scaled) != CAIRO_FONT_TYPE_FT) return false;
    FT_Face face = cairo_ft_scaled_font_lock_face(scaled);
    if (face == nullptr) return false;
    const bool rendered =
        FT_Load_Glyph(face, static_cast<FT_UInt>(glyph.index),
                      antialiased ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO) == 0 &&
        FT_Render_Glyph(face->glyph, antialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) ==
            0;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    const bool known = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ||
                       (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.num_grays == 256);
    if (rendered && known) {
        const int left = face->glyph->bitmap_left;
        const int top = -face->glyph->bitmap_top;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            const unsigned char* bits =
                bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
            auto at = [&](unsigned x) -> unsigned char {
                if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) return bits[x];
                return (bits[x / 8] & (0x80 >> (x % 8))) != 0 ? 0xFF : 0;
            };
            for (unsigned x = 0; x < bitmap.width;) {
                const unsigned char value = at(x);
                unsigned end = x + 1;
                while (end < bitmap.width && at(end) == value) ++end;
                AddRun(glyph, top + static_cast<int>(row), left + static_cast<int>(x),
                       static_cast<int>(end - x), value);
                x = end;
            }
        }
    }
    cairo_ft_scaled_font_unlock_face(scaled);
    return rendered && known;
}

// Draws the glyph alone with cairo, into coverage around its ink box, and keeps the runs.
void Render(cairo_scaled_font_t* scaled, bool antialiased, MappedGlyph& glyph) {
    glyph.rendered = true;
    if (RenderWithFreeType(scaled, antialiased, glyph)) return;
    cairo_glyph_t one{glyph.index, 0, 0};
    cairo_text_extents_t ink;
    cairo_scaled_font_glyph_extents(scaled, &one, 1, &ink);
    if (ink.width <= 0 || ink.height <= 0) return;
    // A pixel of margin on every side, for rasterising that strays past the ink box.
    const int left = static_cast<int>(std::floor(ink.x_bearing)) - 1;
    const int top = static_cast<int>(std::floor(ink.y_bearing)) - 1;
    const int width = static_cast<int>(std::ceil(ink.x_bearing + ink.width)) + 1 - left;
    const int height = static_cast<int>(std::ceil(ink.y_bearing + ink.height)) + 1 - top;
    cairo_surface_t* coverage = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cairo_t* cr = cairo_create(coverage);
    cairo_set_scaled_font(cr, scaled);
    one.x = -left;
    one.y = -top;
    cairo_show_glyphs(cr, &one, 1);
    cairo_destroy(cr);
    cairo_surface_flush(coverage);
    const unsigned char* data = cairo_image_surface_get_data(coverage);
    const int stride = cairo_image_surface_get_stride(coverage);
    for (int y = 0; data != nullptr && y < height; ++y) {
        const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width;) {
            const unsigned char value = row[x];
            int end = x + 1;
            while (end < width && row[end] == value) ++end;
            AddRun(glyph, top + y, left + x, end - x, value);
            x = end;
        }
    }
    cairo_surface_destroy(coverage);
}

struct Layout {
    std::vector<const MappedGlyph*> glyphs;
    std::vector<cairo_glyph_t> positions;
    double width = 0;
};

// Lays out Latin-1 text as cairo would from its UTF-8 (each glyph where the advances of those
// before it end), from a table per scaled font filled a character at a time.
Layout& LayOut(cairo_scaled_font_t* scaled, bool antialiased, const char* text, int length) {
    static std::map<cairo_scaled_font_t*, std::array<MappedGlyph, 256>> tables;
    static Layout layout;
    auto& table = tables[scaled];
    layout.glyphs.clear();
    layout.positions.clear();
    double x = 0;
    double y = 0;
    for (int i = 0; i < length; ++i) {
        const auto character = static_cast<unsigned char>(text[i]);
        MappedGlyph& glyph = table[character];
        if (!glyph.mapped) Map(scaled, character, glyph);
        if (!glyph.rendered) Render(scaled, antialiased, glyph);
        layout.glyphs.push_back(&glyph);
        layout.positions.push_back(cairo_glyph_t{glyph.index, x, y});
        x += glyph.xAdvance;
        y += glyph.yAdvance;
    }
    layout.width = x;
    return layout;
}

// x * a / 255, rounded as pixman's 8-bit arithmetic rounds it.
std::uint32_t Scale(std::uint32_t x, std::uint32_t a) {
    const std::uint32_t t = x * a + 0x80;
    return (t + (t >> 8)) >> 8;
}

// An opaque colour over a premultiplied pixel through the coverage.
std::uint32_t Over(std::uint32_t color, std::uint32_t pixel, std::uint32_t coverage) {
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t source = Scale((color >> shift) & 0xFF, coverage);
        result |= (source + Scale((pixel >> shift) & 0xFF, 255 - coverage)) << shift;
    }
    return result;
}

void Blit(const spans::Pixels& pixels, const MappedGlyph& glyph, int originX, int originY,
          std::uint32_t color) {
    for (const CoverageRun& run : glyph.runs) {
        const int y = originY + run.row;
        if (y < pixels.clip.top || y >= pixels.clip.bottom) continue;
        const int first = std::max<int>(originX + run.left, pixels.clip.left);
        const int last = std::min<int>(originX + run.left + run.length, pixels.clip.right);
        std::uint32_t* row = pixels.data + static_cast<std::ptrdiff_t>(y) * pixels.stride;
        if (run.coverage == 0xFF) {
            std::fill(row + std::min(first, last), row + last, color);
            continue;
        }
        for (int x = first; x < last; ++x) row[x] = Over(color, row[x], run.coverage);
    }
}

}  // namespace

void DrawText(DeviceContext& dc, int x, int y, const char* text, int length) {
    const Object* selected = FindObject(dc.font);
    const fonts::ResolvedFont& font =
        fonts::Resolve(selected != nullptr ? selected->font : fonts::FontRequest{});
    cairo_scaled_font_t* scaled = ScaledFont(font);
    Layout& layout = LayOut(scaled, font.antialiased, text, length);

    double left = x;
    if ((dc.textAlign & TA_CENTER) == TA_CENTER) {
        left = x - std::round(layout.width / 2);
    } else if ((dc.textAlign & TA_RIGHT) != 0) {
        left = x - layout.width;
    }
    double baseline = y + font.ascent;
    if ((dc.textAlign & TA_BASELINE) == TA_BASELINE) {
        baseline = y;
    } else if ((dc.textAlign & TA_BOTTOM) != 0) {
        baseline = y - font.descent;
    }

    cairo_t* cr = dc.cr;
    if (dc.bkMode == OPAQUE) {
        cairo_save(cr);
        cairo_rectangle(cr, left, baseline - font.ascent, layout.width, font.ascent + font.descent);
        SetSourceColor(cr, dc.bkColor);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    if (const auto pixels = DirectPixels(dc)) {
        const std::uint32_t color = spans::OpaquePixel(dc.textColor);
        for (std::size_t i = 0; i < layout.glyphs.size(); ++i) {
            // Glyphs land on whole pixels, as cairo puts them.
            Blit(*pixels, *layout.glyphs[i],
                 static_cast<int>(std::lround(left + layout.positions[i].x)),
                 static_cast<int>(std::lround(baseline + layout.positions[i].y)), color);
        }
        DrawnDirectly(dc);
        return;
    }
    cairo_save(cr);
    cairo_set_scaled_font(cr, scaled);
    SetSourceColor(cr, dc.textColor);
    for (cairo_glyph_t& glyph : layout.positions) {
        glyph.x += left;
        glyph.y += baseline;
    }
    cairo_show_glyphs(cr, layout.positions.data(), static_cast<int>(layout.positions.size()));
    cairo_restore(cr);
}

}  // namespace standin::gdi
