// Font matches remembered from one start to the next, so that a start whose fonts and font
// configuration have not changed need not load fontconfig's configuration. A stored answer is
// used only while nothing it was drawn from has changed; any doubt about the file is a miss.
#pragma once

#include <string>

#include "font_match.h"

namespace standin::fonts {

// Asks fontconfig (MatchWithFontconfig) when the cache cannot answer.
using Matcher = FontMatch (*)(const FontKey&);

struct CachedMatch {
    FontFile file;
    bool fromCache = false;
};

// $XDG_CACHE_HOME/ovenbell/font-matches (~/.cache by default); empty without a home to keep it.
std::string MatchCachePath();

CachedMatch MatchCached(const FontKey& key, Matcher match);

}  // namespace standin::fonts
