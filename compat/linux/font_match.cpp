// Font matching through fontconfig, with its current configuration, once per face.
#include "font_match.h"

#include <map>

namespace standin::fonts {

namespace {

FcPattern* Match(const FontKey& key) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(key.family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(key.weight));
    FcPatternAddInteger(pattern, FC_SLANT, key.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    // A configuration without fonts may still answer, with a pattern that names no file.
    FcChar8* file = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) {
        FcPatternDestroy(match);
        match = nullptr;
    }
    return match;
}

}  // namespace

FcPattern* MatchFace(const FontKey& key) {
    static std::map<FontKey, FcPattern*> matches;
    auto found = matches.find(key);
    if (found == matches.end()) found = matches.emplace(key, Match(key)).first;
    return found->second;
}

}  // namespace standin::fonts
