// Font matching through fontconfig, with its current configuration.
#include "font_match.h"

namespace standin::fonts {

namespace {

FcPattern* Request(const FontKey& key) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(key.family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(key.weight));
    FcPatternAddInteger(pattern, FC_SLANT, key.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

// A configuration without fonts may still answer, with a pattern that names no file.
FcPattern* WithFile(FcPattern* match) {
    FcChar8* file = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) {
        FcPatternDestroy(match);
        match = nullptr;
    }
    return match;
}

}  // namespace

FcPattern* MatchFace(const FontKey& key) {
    FcPattern* pattern = Request(key);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    return WithFile(match);
}

std::vector<FcPattern*> NextMatches(const FontKey& key, std::size_t most) {
    std::vector<FcPattern*> matches;
    FcPattern* pattern = Request(key);
    FcResult result = FcResultNoMatch;
    // Untrimmed: a face that covers no more than the best is just what is wanted here.
    FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    for (int i = 1; sorted != nullptr && i < sorted->nfont && matches.size() < most; ++i) {
        if (FcPattern* match = WithFile(FcFontRenderPrepare(nullptr, pattern, sorted->fonts[i]))) {
            matches.push_back(match);
        }
    }
    if (sorted != nullptr) FcFontSetDestroy(sorted);
    FcPatternDestroy(pattern);
    return matches;
}

}  // namespace standin::fonts
