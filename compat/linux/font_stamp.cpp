// The state of fontconfig's inputs, taken with plain stat(2) and getenv(3).
#include "font_stamp.h"

#include <sys/stat.h>

#include <cstdlib>

namespace standin::fonts {

namespace {

// fontconfig's files come from these, and its default language from the locale.
constexpr const char* SteeringVariables[] = {"FONTCONFIG_FILE",
                                             "FONTCONFIG_PATH",
                                             "FONTCONFIG_SYSROOT",
                                             "FC_LANG",
                                             "HOME",
                                             "XDG_CONFIG_HOME",
                                             "XDG_DATA_HOME",
                                             "XDG_CACHE_HOME",
                                             "LC_ALL",
                                             "LC_CTYPE",
                                             "LANG",
                                             "LANGUAGE"};

// An unset variable and an empty one both read as empty here.
std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

// A path that cannot be stat'ed is recorded as absent, with zero time and size.
PathState StateOf(const std::string& path) {
    PathState state;
    state.path = path;
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return state;
    state.exists = true;
    state.seconds = status.st_mtim.tv_sec;
    state.nanoseconds = status.st_mtim.tv_nsec;
    state.size = status.st_size;
    return state;
}

// Unset variables are written as the bare name, so an unset variable and one set to an empty value
// ("NAME=") differ in the stamp.
std::vector<std::string> SteeringEnvironment() {
    std::vector<std::string> environment;
    for (const char* name : SteeringVariables) {
        const char* value = std::getenv(name);
        environment.push_back(value != nullptr ? std::string(name) + "=" + value : name);
    }
    return environment;
}

// The environment and then each path in the given order; two stamps are equal only when the paths
// were listed in the same order.
Stamp TakeStamp(const std::vector<std::string>& paths) {
    Stamp stamp;
    stamp.environment = SteeringEnvironment();
    for (const std::string& path : paths) stamp.paths.push_back(StateOf(path));
    return stamp;
}

// The paths are listed whether or not they exist, so creating one later changes the stamp.
std::vector<std::string> UserConfigurationPaths() {
    const std::string home = Variable("HOME");
    std::string config = Variable("XDG_CONFIG_HOME");
    // XDG_CONFIG_HOME counts only when absolute; otherwise HOME/.config, and with no home, no user
    // configuration paths at all.
    if (config.empty() || config.front() != '/') config = home.empty() ? "" : home + "/.config";
    std::vector<std::string> paths;
    if (!config.empty()) {
        paths.push_back(config + "/fontconfig/fonts.conf");
        paths.push_back(config + "/fontconfig/conf.d");
    }
    if (!home.empty()) {
        paths.push_back(home + "/.fonts.conf");
        paths.push_back(home + "/.fonts.conf.d");
    }
    return paths;
}

}  // namespace standin::fonts
