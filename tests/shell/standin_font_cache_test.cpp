// The font match cache: with nothing changed a start answers from the cache file without asking
// fontconfig; a change to anything the answer was drawn from asks fontconfig again. Each test
// builds a small font world of its own: a configuration naming one font directory, whose one font
// links to a file kept elsewhere, as distributions link their fonts.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "font_match_cache.h"

namespace {

namespace fs = std::filesystem;
using standin::fonts::CachedMatch;
using standin::fonts::FontKey;
using standin::fonts::FontMatch;
using standin::fonts::MatchCached;
using standin::fonts::MatchCachePath;
using standin::fonts::MatchWithFontconfig;

// Copied into each world as its only font; BoldFont is a second, different face that some changes
// bring in.
const fs::path RegularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const fs::path BoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// No font has this family, so fontconfig's answer is the world's only font; the first test asserts
// that.
const FontKey Key{"Test Sans", 400, false};

// Shared by all tests, so each test sets it to 0 before counting; every cache miss adds exactly
// one.
int fontconfigCalls = 0;

// The matcher handed to MatchCached: it counts the call and then asks fontconfig directly, so
// counting does not change the answer.
FontMatch CountingMatch(const FontKey& key) {
    ++fontconfigCalls;
    return MatchWithFontconfig(key);
}

void WriteFile(const fs::path& path, const std::string& text) {
    // Creates or truncates the file and writes the text byte for byte.
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class FontWorld {
  public:
    FontWorld() {
        // mkdtemp fills in the trailing X's in place, so the template has to be a writable array
        // rather than a string literal.
        char folder[] = "/tmp/ovenbell-font-cache-XXXXXX";
        root = mkdtemp(folder);
        fs::create_directories(root / "fonts");
        fs::create_directories(root / "store");
        // The real file lives in store and fonts only links to it, so removing or replacing the
        // target changes the answer without touching the fonts directory.
        fs::copy_file(RegularFont, root / "store/Face.ttf");
        fs::create_symlink(root / "store/Face.ttf", root / "fonts/Face.ttf");
        config = WriteConfig("fonts.conf");
        // Well in the past, so that any change now shows in the times.
        const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
        // The directories are backdated too, because adding a font to fonts changes that
        // directory's time.
        for (const char* path : {"fonts", "store", "store/Face.ttf", "fonts.conf"}) {
            fs::last_write_time(root / path, past);
        }
        // From here fontconfig reads only this world's configuration; the match cache lands under
        // root/cache, and root/config starts with no user configuration.
        Set("FONTCONFIG_FILE", config.string());
        Set("XDG_CACHE_HOME", (root / "cache").string());
        Set("XDG_CONFIG_HOME", (root / "config").string());
    }
    ~FontWorld() {
        // Restores each variable Set changed: the old value is put back, or the variable is
        // removed if it was unset before.
        for (const auto& [name, value] : saved) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        fs::remove_all(root);
    }
    // Copying is not allowed because the destructor deletes root and restores the environment, and
    // a copy would do both a second time.
    FontWorld(const FontWorld&) = delete;
    FontWorld& operator=(const FontWorld&) = delete;

    // fontconfig's own cache stays in the world too.
    fs::path WriteConfig(const std::string& name) const {
        // The configuration names one font directory and puts fontconfig's own cache inside root,
        // so removing root removes that cache too.
        WriteFile(root / name, "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" +
                                   (root / "fonts").string() + "</dir>\n  <cachedir>" +
                                   (root / "fontconfig-cache").string() +
                                   "</cachedir>\n</fontconfig>\n");
        return root / name;
    }

    // Sets a variable until the world ends.
    void Set(const std::string& name, const std::string& value) {
        // Only the first Set of a name saves the old value. After two Sets of XDG_CACHE_HOME, the
        // value restored is still the one from before the world.
        if (!saved.contains(name)) {
            const char* old = std::getenv(name.c_str());
            saved[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        }
        setenv(name.c_str(), value.c_str(), 1);
    }

    fs::path root;
    fs::path config;

  private:
    std::map<std::string, std::optional<std::string>> saved;
};

TEST(StandInFontCache, ALaterStartAnswersFromTheCacheWithoutAskingFontconfig) {
    FontWorld world;
    // A direct call that bypasses CountingMatch, so it is not counted. The match is the link's
    // path in fonts, not the file in store.
    const FontMatch direct = MatchWithFontconfig(Key);
    ASSERT_EQ(direct.file.path, (world.root / "fonts/Face.ttf").string());
    const FontKey bold{"Test Sans", 700, false};

    fontconfigCalls = 0;
    // With no cache yet, each distinct key is a miss and costs one fontconfig call, for 2 in all.
    EXPECT_FALSE(MatchCached(Key, CountingMatch).fromCache);
    EXPECT_FALSE(MatchCached(bold, CountingMatch).fromCache);
    EXPECT_EQ(fontconfigCalls, 2);
    // Built from XDG_CACHE_HOME, which the world pointed at root/cache.
    EXPECT_EQ(MatchCachePath(), (world.root / "cache/ovenbell/font-matches").string());

    // Both kept, each with its own answer.
    const CachedMatch again = MatchCached(Key, CountingMatch);
    const CachedMatch boldAgain = MatchCached(bold, CountingMatch);
    EXPECT_EQ(fontconfigCalls, 2);
    EXPECT_TRUE(again.fromCache);
    EXPECT_EQ(again.file, direct.file);
    EXPECT_TRUE(boldAgain.fromCache);
    // A direct call again, so the count checked above stays at 2.
    EXPECT_EQ(boldAgain.file, MatchWithFontconfig(bold).file);
}

// The cache is a help, never a condition: where it cannot be written, fontconfig answers.
TEST(StandInFontCache, WithoutAWritableCacheFontconfigAnswersEachTime) {
    FontWorld world;
    // A regular file put where the cache folder is expected, so no cache can be created beneath
    // it.
    WriteFile(world.root / "not-a-folder", "");
    world.Set("XDG_CACHE_HOME", (world.root / "not-a-folder").string());
    fontconfigCalls = 0;
    // Two starts in a row. Without a cache each start asks fontconfig, so the count rises to 1 and
    // then to 2.
    for (int start = 1; start <= 2; ++start) {
        const CachedMatch match = MatchCached(Key, CountingMatch);
        EXPECT_FALSE(match.fromCache);
        EXPECT_EQ(match.file.path, (world.root / "fonts/Face.ttf").string());
        EXPECT_EQ(fontconfigCalls, start);
    }
}

TEST(StandInFontCache, AnyChangeToWhatTheAnswerCameFromAsksFontconfigAgain) {
    struct Change {
        const char* what;
        std::function<void(FontWorld&)> make;
    };
    const Change changes[] = {
        {"a configuration file touched",
         [](FontWorld& world) {
             // The world set this file's time an hour back, so setting it to now is a visible
             // change.
             fs::last_write_time(world.config, fs::file_time_type::clock::now());
         }},
        {"a font directory gains a font",
         [](FontWorld& world) { fs::copy_file(BoldFont, world.root / "fonts/Bold.ttf"); }},
        {"another locale",
         [](FontWorld& world) {
             // Picks whichever of the two locales differs from the current LC_ALL, so the locale
             // really changes even if it was already nl_NL.
             const char* now = std::getenv("LC_ALL");
             world.Set("LC_ALL", now != nullptr && std::string(now) == "nl_NL.UTF-8"
                                     ? "de_DE.UTF-8"
                                     : "nl_NL.UTF-8");
         }},
        {"a user configuration appears",
         [](FontWorld& world) {
             // Creates a user fontconfig file under XDG_CONFIG_HOME, where the world started with
             // none.
             fs::create_directories(world.root / "config/fontconfig");
             WriteFile(world.root / "config/fontconfig/fonts.conf", "<fontconfig/>\n");
         }},
        {"FONTCONFIG_FILE names another file",
         [](FontWorld& world) {
             // The new file has the same content under another name, so only the name
             // FONTCONFIG_FILE gives changes.
             world.Set("FONTCONFIG_FILE", world.WriteConfig("other.conf").string());
         }},
        {"the font file removed",
         [](FontWorld& world) { fs::remove(world.root / "store/Face.ttf"); }},
        {"the font file replaced",
         [](FontWorld& world) {
             // Written beside the old file and then renamed over it, so the link in fonts still
             // resolves but now reaches a different file.
             fs::copy_file(BoldFont, world.root / "store/New.ttf");
             fs::rename(world.root / "store/New.ttf", world.root / "store/Face.ttf");
         }},
        {"the cache file cut short",
         [](FontWorld&) {
             // Keeps only the first half of the cache file's bytes.
             fs::resize_file(MatchCachePath(), fs::file_size(MatchCachePath()) / 2);
         }},
        {"the cache file claiming more than it holds",
         [](FontWorld&) {
             const std::string text = ReadFile(MatchCachePath());
             // Keeps the first line and replaces everything after it with one very large number.
             WriteFile(MatchCachePath(), text.substr(0, text.find('\n') + 1) + "999999999999\n");
         }},
        {"the cache file of another version",
         [](FontWorld&) {
             std::string text = ReadFile(MatchCachePath());
             // Changes the last character before the first newline to '9', leaving the rest of the
             // file as it was.
             text[text.find('\n') - 1] = '9';
             WriteFile(MatchCachePath(), text);
         }},
    };
    // Each change gets a fresh world and cache, so no change carries over into the next.
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        FontWorld world;
        fontconfigCalls = 0;
        // Count trace: this miss makes 1 and fills the cache; the next call must hit; after the
        // change, one more miss makes 2; the final hit keeps it at 2.
        MatchCached(Key, CountingMatch);
        ASSERT_TRUE(MatchCached(Key, CountingMatch).fromCache);
        change.make(world);
        const CachedMatch changed = MatchCached(Key, CountingMatch);
        EXPECT_FALSE(changed.fromCache);
        EXPECT_EQ(fontconfigCalls, 2);
        EXPECT_EQ(changed.file, MatchWithFontconfig(Key).file);
        // And kept again for the next start.
        EXPECT_TRUE(MatchCached(Key, CountingMatch).fromCache);
        EXPECT_EQ(fontconfigCalls, 2);
    }
}

}  // namespace
