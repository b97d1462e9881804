// What a font match depends on, as it stands now: the environment that steers fontconfig and the
// state of the files and directories it read.
#pragma once

#include <string>
#include <vector>

namespace standin::fonts {

// A path that is not there is recorded as such: its appearing is a change too.
struct PathState {
    std::string path;
    bool exists = false;
    long long seconds = 0;
    long long nanoseconds = 0;
    long long size = 0;
    bool operator==(const PathState&) const = default;
};

struct Stamp {
    // One "NAME=value" per variable that steers fontconfig, or "NAME" alone where it is unset.
    std::vector<std::string> environment;
    std::vector<PathState> paths;
    bool operator==(const Stamp&) const = default;
};

PathState StateOf(const std::string& path);
std::vector<std::string> SteeringEnvironment();
Stamp TakeStamp(const std::vector<std::string>& paths);

// The user's own configuration, which the stock configuration reads only where it exists, so
// that fontconfig does not list it when it does not.
std::vector<std::string> UserConfigurationPaths();

}  // namespace standin::fonts
