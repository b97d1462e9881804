// GDI's TextOutA on cairo: Latin-1 text laid out with the font's hinted advances and drawn with
// cairo_show_glyphs, which keeps each glyph's image in cairo's own glyph cache. A table per font
// keeps each character's glyph and advance, so a frame's text is not mapped again.
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "gdi_drawing.h"

namespace standin::gdi {

namespace {

std::string Latin1ToUtf8(unsigned char c) {
    std::string utf8;
    if (c < 0x80) {
        utf8 += static_cast<char>(c);
    } else {
        utf8 += static_cast<char>(0xC0 | (c >> 6));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
    return utf8;
}

// A character's glyph and how far it moves the pen.
struct MappedGlyph {
    unsigned long index = 0;
    double xAdvance = 0;
    double yAdvance = 0;
    bool mapped = false;
};

// The font a context's selection resolves to, scaled for drawing without a transformation, as
// cairo chooses it for an image surface from the face, size and options. Made once per font.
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
    const std::string utf8 = Latin1ToUtf8(character);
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

struct Layout {
    std::vector<cairo_glyph_t> glyphs;
    double width = 0;
};

// Lays out Latin-1 text as cairo would from its UTF-8 (each glyph where the advances of those
// before it end), from the font's table, filled a character at a time.
Layout& LayOut(cairo_scaled_font_t* scaled, const char* text, int length) {
    static std::map<cairo_scaled_font_t*, std::array<MappedGlyph, 256>> tables;
    static Layout layout;
    auto& table = tables[scaled];
    layout.glyphs.clear();
    double x = 0;
    double y = 0;
    for (int i = 0; i < length; ++i) {
        MappedGlyph& glyph = table[static_cast<unsigned char>(text[i])];
        if (!glyph.mapped) Map(scaled, static_cast<unsigned char>(text[i]), glyph);
        layout.glyphs.push_back(cairo_glyph_t{glyph.index, x, y});
        x += glyph.xAdvance;
        y += glyph.yAdvance;
    }
    layout.width = x;
    return layout;
}

}  // namespace

void DrawText(DeviceContext& dc, int x, int y, const char* text, int length) {
    const Object* selected = FindObject(dc.font);
    const fonts::ResolvedFont& font =
        fonts::Resolve(selected != nullptr ? selected->font : fonts::FontRequest{});
    cairo_scaled_font_t* scaled = ScaledFont(font);
    Layout& layout = LayOut(scaled, text, length);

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
    cairo_save(cr);
    if (dc.bkMode == OPAQUE) {
        cairo_rectangle(cr, left, baseline - font.ascent, layout.width, font.ascent + font.descent);
        SetSourceColor(cr, dc.bkColor);
        cairo_fill(cr);
    }
    cairo_set_scaled_font(cr, scaled);
    SetSourceColor(cr, dc.textColor);
    for (cairo_glyph_t& glyph : layout.glyphs) {
        glyph.x += left;
        glyph.y += baseline;
    }
    cairo_show_glyphs(cr, layout.glyphs.data(), static_cast<int>(layout.glyphs.size()));
    cairo_restore(cr);
}

}  // namespace standin::gdi
