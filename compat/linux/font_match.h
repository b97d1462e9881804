// Which installed font file answers a request, asked of fontconfig, with the files and
// directories that answer was drawn from.
#pragma once

#include <string>
#include <vector>

namespace standin::fonts {

struct FontKey {
    std::string family;
    int weight = 400;
    bool italic = false;
    auto operator<=>(const FontKey&) const = default;
};

// An empty path: nothing matched.
struct FontFile {
    std::string path;
    int index = 0;
    std::string family;
    bool operator==(const FontFile&) const = default;
};

struct FontMatch {
    FontFile file;
    // Configuration files and directories read, and font directories scanned: a change to any of
    // them may change the answer.
    std::vector<std::string> dependencies;
};

FontMatch MatchWithFontconfig(const FontKey& key);

}  // namespace standin::fonts
