// Font matching through fontconfig. Its configuration is loaded once; when the files it came
// from or the environment that steered it change, it is loaded again before the next match.
#include "font_match.h"

#include <fontconfig/fontconfig.h>

#include "font_stamp.h"

namespace standin::fonts {

namespace {

void AddAll(FcStrList* list, std::vector<std::string>& into) {
    if (list == nullptr) return;
    while (FcChar8* item = FcStrListNext(list)) into.emplace_back(reinterpret_cast<char*>(item));
    FcStrListDone(list);
}

std::vector<std::string> Dependencies(FcConfig* config) {
    std::vector<std::string> paths = UserConfigurationPaths();
    AddAll(FcConfigGetConfigFiles(config), paths);
    AddAll(FcConfigGetConfigDirs(config), paths);
    AddAll(FcConfigGetFontDirs(config), paths);
    return paths;
}

// The configuration in use, loaded again if what it was loaded from has changed since.
FcConfig* CurrentConfiguration() {
    static FcConfig* loaded = nullptr;
    static Stamp loadedFrom;
    FcConfig* config = FcConfigGetCurrent();
    if (config == loaded && TakeStamp(Dependencies(config)) != loadedFrom) {
        FcInitReinitialize();
        config = FcConfigGetCurrent();
    }
    if (config != loaded) {
        loaded = config;
        loadedFrom = TakeStamp(Dependencies(config));
    }
    return config;
}

}  // namespace

FontMatch MatchWithFontconfig(const FontKey& key) {
    FcConfig* config = CurrentConfiguration();
    FontMatch found;
    found.dependencies = Dependencies(config);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(key.family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(key.weight));
    FcPatternAddInteger(pattern, FC_SLANT, key.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return found;
    FcChar8* path = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
        found.file.path = reinterpret_cast<const char*>(path);
    }
    FcPatternGetInteger(match, FC_INDEX, 0, &found.file.index);
    FcChar8* family = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch) {
        found.file.family = reinterpret_cast<const char*>(family);
    }
    FcPatternDestroy(match);
    return found;
}

}  // namespace standin::fonts
