// GDI's logical fonts on fontconfig and FreeType. A positive GDI height is the character cell,
// usWinAscent + usWinDescent of the face's OS/2 table; a width is the OS/2 average character
// width; both scale the face's em independently.
#include "fonts.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>

#include "font_match_cache.h"

namespace standin::fonts {

namespace {

// What the platform's system font looks like when a request names nothing usable.
constexpr int DefaultCellHeight = 16;
// cairo's built-in face, for a system without any font: its cell is one em (ascent 3/4, descent
// 1/4) and its digits advance 0.6 em.
constexpr const char* BuiltInFamily = "@cairo:sans-serif";
constexpr double BuiltInAverageWidthPerEm = 0.6;

FT_Library Library() {
    static FT_Library library = [] {
        FT_Library created = nullptr;
        FT_Init_FreeType(&created);
        return created;
    }();
    return library;
}

// One FreeType face and its cairo face per font file and index, however many sizes use it: each
// face maps its whole file.
struct SharedFace {
    FT_Face face = nullptr;
    cairo_font_face_t* cairoFace = nullptr;
};

const SharedFace& OpenFace(const FontFile& file) {
    static std::map<std::pair<std::string, int>, SharedFace> faces;
    const auto key = std::make_pair(file.path, file.index);
    auto found = faces.find(key);
    if (found != faces.end()) return found->second;
    SharedFace opened;
    if (FT_New_Face(Library(), file.path.c_str(), file.index, &opened.face) == 0) {
        opened.cairoFace = cairo_ft_font_face_create_for_ft_face(opened.face, 0);
    }
    return faces.emplace(key, opened).first->second;
}

FontFile Match(const FontRequest& request) {
    FontKey key;
    key.family = request.faceName.empty() ? "sans-serif" : request.faceName;
    key.weight = request.weight == 0 ? 400 : request.weight;
    key.italic = request.italic;
    // Sizes of one face share its match: the cache file is read once for them.
    static std::map<FontKey, FontFile> matches;
    auto found = matches.find(key);
    if (found == matches.end()) {
        found = matches.emplace(key, MatchCached(key, MatchWithFontconfig).file).first;
    }
    return found->second;
}

ResolvedFont Build(const FontRequest& request) {
    ResolvedFont resolved;
    const FontFile file = Match(request);
    const SharedFace* shared = file.path.empty() ? nullptr : &OpenFace(file);
    if (shared == nullptr || shared->face == nullptr) {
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
        resolved.antialiased = request.antialiased;
        return resolved;
    }
    resolved.family = file.family;
    resolved.antialiased = request.antialiased;
    const FT_Face face = shared->face;
    const double unitsPerEm = face->units_per_EM;
    double ascentUnits = face->ascender;
    double descentUnits = -face->descender;
    double averageWidthUnits = unitsPerEm / 2;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
        ascentUnits = os2->usWinAscent;
        descentUnits = os2->usWinDescent;
        if (os2->xAvgCharWidth > 0) averageWidthUnits = os2->xAvgCharWidth;
    }
    const double cellUnits = ascentUnits + descentUnits;

    double em = 0;
    if (request.height > 0) {
        em = request.height * unitsPerEm / cellUnits;
    } else if (request.height < 0) {
        em = -request.height;
    } else {
        em = DefaultCellHeight * unitsPerEm / cellUnits;
    }
    double emWide = em;
    if (request.width > 0) emWide = request.width * unitsPerEm / averageWidthUnits;

    // Both faces stay for the life of the process, as the resolved fonts that share them do.
    resolved.face = shared->cairoFace;
    cairo_matrix_init_scale(&resolved.matrix, emWide, em);
    resolved.ascent = static_cast<int>(std::lround(ascentUnits * em / unitsPerEm));
    resolved.descent = static_cast<int>(std::lround(descentUnits * em / unitsPerEm));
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
