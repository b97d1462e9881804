// Which installed face answers a font request, asked of fontconfig.
#pragma once

#include <fontconfig/fontconfig.h>

#include <cstddef>
#include <string>
#include <vector>

namespace standin::fonts {

struct FontKey {
    std::string family;
    int weight = 400;
    bool italic = false;
    auto operator<=>(const FontKey&) const = default;
};

// fontconfig's best match for the key, with the configuration's substitutions applied, as cairo
// makes a face from it; null when nothing matches (a configuration without fonts). The caller
// owns it.
FcPattern* MatchFace(const FontKey& key);
// The matches after the best, in fontconfig's order and each as MatchFace gives it, at most
// `most`: where the best face cannot be drawn. The caller owns them.
std::vector<FcPattern*> NextMatches(const FontKey& key, std::size_t most);

}  // namespace standin::fonts
