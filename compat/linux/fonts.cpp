// GDI's logical fonts on fontconfig and cairo-ft. A positive GDI height is the character cell,
// usWinAscent + usWinDescent of the face's OS/2 table; a width is the OS/2 average character
// width; both scale the face's em independently.
#include "fonts.h"

#include <cairo-ft.h>
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstdlib>
#include <map>

#include "font_match.h"

namespace standin::fonts {

namespace {

// What the platform's system font looks like when a request names nothing usable.
constexpr int DefaultCellHeight = 16;
// cairo's built-in face, for a system without any font: its cell is one em (ascent 3/4, descent
// 1/4) and its digits advance 0.6 em.
constexpr const char* BuiltInFamily = "@cairo:sans-serif";
constexpr double BuiltInAverageWidthPerEm = 0.6;

// A face's vertical and average measures in its design units, which GDI's sizes refer to.
struct FaceUnits {
    double perEm = 0;
    double ascent = 0;
    double descent = 0;
    double averageWidth = 0;
};

// The measures come from the face that cairo-ft loaded, lent for as long as it takes to read
// them; at any size, since design units do not depend on it.
bool ReadUnits(cairo_font_face_t* face, FaceUnits& units) {
    cairo_matrix_t size;
    cairo_matrix_t identity;
    cairo_matrix_init_scale(&size, DefaultCellHeight, DefaultCellHeight);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_scaled_font_t* scaled = cairo_scaled_font_create(face, &size, &identity, options);
    cairo_font_options_destroy(options);
    const FT_Face ft = cairo_ft_scaled_font_lock_face(scaled);
    if (ft != nullptr) {
        units.perEm = ft->units_per_EM;
        units.ascent = ft->ascender;
        units.descent = -ft->descender;
        units.averageWidth = units.perEm / 2;
        if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2))) {
            units.ascent = os2->usWinAscent;
            units.descent = os2->usWinDescent;
            if (os2->xAvgCharWidth > 0) units.averageWidth = os2->xAvgCharWidth;
        }
        cairo_ft_scaled_font_unlock_face(scaled);
    }
    cairo_scaled_font_destroy(scaled);
    return ft != nullptr && units.perEm > 0 && units.ascent + units.descent > 0;
}

// One match and cairo face per face asked for, with its measures, however many sizes use it.
struct MatchedFace {
    cairo_font_face_t* face = nullptr;
    FaceUnits units;
    std::string family;
    bool usable = false;
};

// Whether the face draws the timer's digits. fontconfig lists a file whose table directory reads
// well, but what lies past it may be garbage: a character map that maps every character to no
// glyph, outlines that cairo fails on. Each digit and the colon must map to a glyph with ink,
// and reading their outlines must leave cairo without an error. Outlines, not a drawing: text
// drawn into memory makes pixman keep a glyph cache of a quarter megabyte for the rest of the
// run, which the window's text, drawn by the X server, never uses.
bool DrawsDigits(cairo_font_face_t* face) {
    constexpr const char* Digits = "0123456789:";
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    ApplyTextOptions(cr, false);
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, 16);
    cairo_scaled_font_t* scaled = cairo_get_scaled_font(cr);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    bool drawn =
        cairo_scaled_font_text_to_glyphs(scaled, 0, 18, Digits, -1, &glyphs, &count, nullptr,
                                         nullptr, nullptr) == CAIRO_STATUS_SUCCESS;
    for (int i = 0; drawn && i < count; ++i) {
        cairo_text_extents_t extents;
        cairo_scaled_font_glyph_extents(scaled, &glyphs[i], 1, &extents);
        drawn = glyphs[i].index != 0 && extents.width > 0 && extents.height > 0;
    }
    if (drawn) {
        cairo_glyph_path(cr, glyphs, count);
        cairo_new_path(cr);
    }
    cairo_glyph_free(glyphs);
    drawn = drawn && cairo_status(cr) == CAIRO_STATUS_SUCCESS &&
            cairo_scaled_font_status(scaled) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return drawn;
}

// The pattern is fontconfig's match; cairo keeps a copy of what it needs, the caller the pattern.
MatchedFace Load(FcPattern* pattern) {
    MatchedFace matched;
    matched.face = cairo_ft_font_face_create_for_pattern(pattern);
    matched.usable = ReadUnits(matched.face, matched.units) && DrawsDigits(matched.face);
    FcChar8* family = nullptr;
    if (FcPatternGetString(pattern, FC_FAMILY, 0, &family) == FcResultMatch) {
        matched.family = reinterpret_cast<const char*>(family);
    }
    return matched;
}

const MatchedFace& FaceFor(const FontRequest& request) {
    FontKey key;
    key.family = request.faceName.empty() ? "sans-serif" : request.faceName;
    key.weight = request.weight == 0 ? 400 : request.weight;
    key.italic = request.italic;
    static std::map<FontKey, MatchedFace> faces;
    auto found = faces.find(key);
    if (found != faces.end()) return found->second;
    MatchedFace matched;
    if (FcPattern* best = MatchFace(key)) {
        matched = Load(best);
        FcPatternDestroy(best);
        // A face that cannot be drawn gives way to the next matches, and those to the built-in
        // face; a few are enough for a system whose fonts are mostly sound.
        if (!matched.usable) {
            for (FcPattern* next : NextMatches(key, 4)) {
                if (!matched.usable) {
                    if (matched.face != nullptr) cairo_font_face_destroy(matched.face);
                    matched = Load(next);
                }
                FcPatternDestroy(next);
            }
        }
    }
    return faces.emplace(key, matched).first->second;
}

ResolvedFont Build(const FontRequest& request) {
    ResolvedFont resolved;
    resolved.antialiased = request.antialiased;
    const MatchedFace& matched = FaceFor(request);
    if (!matched.usable) {
        // No font at all: cairo's built-in face keeps text drawing, at the size asked for.
        resolved.face = cairo_toy_font_face_create(
            BuiltInFamily, request.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
            request.weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        const int em = request.height != 0 ? std::abs(request.height) : DefaultCellHeight;
        const double emWide =
            request.width > 0 ? request.width / BuiltInAverageWidthPerEm : static_cast<double>(em);
        cairo_matrix_init_scale(&resolved.matrix, emWide, em);
        resolved.ascent = static_cast<int>(std::lround(em * 0.75));
        resolved.descent = em - resolved.ascent;
        resolved.family = BuiltInFamily;
        return resolved;
    }
    const FaceUnits& units = matched.units;
    const double cellUnits = units.ascent + units.descent;
    double em = 0;
    if (request.height > 0) {
        em = request.height * units.perEm / cellUnits;
    } else if (request.height < 0) {
        em = -request.height;
    } else {
        em = DefaultCellHeight * units.perEm / cellUnits;
    }
    double emWide = em;
    if (request.width > 0) emWide = request.width * units.perEm / units.averageWidth;

    // The face stays for the life of the process, as the resolved fonts that share it do.
    resolved.face = matched.face;
    resolved.family = matched.family;
    cairo_matrix_init_scale(&resolved.matrix, emWide, em);
    resolved.ascent = static_cast<int>(std::lround(units.ascent * em / units.perEm));
    resolved.descent = static_cast<int>(std::lround(units.descent * em / units.perEm));
    return resolved;
}

}  // namespace

const ResolvedFont& Resolve(const FontRequest& request) {
    static std::map<FontRequest, ResolvedFont> cache;
    auto found = cache.find(request);
    if (found == cache.end()) found = cache.emplace(request, Build(request)).first;
    return found->second;
}

void ApplyTextOptions(cairo_t* cr, bool antialiased) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options,
                                     antialiased ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

}  // namespace standin::fonts
