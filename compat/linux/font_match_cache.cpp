// The font match cache file: a version line, then the stamp its matches share (environment,
// configuration and font directories), then each match with the state of its font file. Strings
// are written with their length first, so any path or name reads back as it was.
#include "font_match_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "font_stamp.h"

namespace standin::fonts {

namespace {

// The first line of every cache file; Parse rejects any file that does not begin with exactly
// these bytes, so a file in another layout reads as a miss.
constexpr char Header[] = "ovenbell font matches 1\n";
// Far above what a few matches take; anything larger is not ours.
constexpr long MaximumFileSize = 1 << 20;

// One remembered answer: the request, the face fontconfig gave for it, and the font file's state
// when it was stored, so a replaced or removed font file is noticed.
struct Entry {
    FontKey key;
    FontFile file;
    PathState fontState;
};

// Every entry shares one stamp; MatchCached keeps the old entries only when the new stamp equals
// this one.
struct Contents {
    Stamp stamp;
    std::vector<Entry> entries;
};

// Each number and each string ends with a newline, and a string is preceded by its length, in the
// order Reader reads them back.
class Writer {
  public:
    void Number(long long value) { out += std::to_string(value) + "\n"; }
    void Text(const std::string& text) {
        Number(static_cast<long long>(text.size()));
        out += text + "\n";
    }
    void State(const PathState& state) {
        Text(state.path);
        Number(state.exists ? 1 : 0);
        Number(state.seconds);
        Number(state.nanoseconds);
        Number(state.size);
    }
    std::string out = Header;
};

// Reads the data in place through `at`, a cursor that advances only past fields it has accepted in
// full.
class Reader {
  public:
    explicit Reader(const std::string& data) : in(data) {}

    // An optional minus sign, one to 18 digits, then a newline; 18 digits always fit a long long,
    // so strtoll cannot overflow. For "-" followed by "\n", no digits follow the sign and the read
    // fails.
    bool Number(long long& value) {
        std::size_t end = at;
        if (end < in.size() && in[end] == '-') ++end;
        const std::size_t digitsFrom = end;
        while (end < in.size() && in[end] >= '0' && in[end] <= '9') ++end;
        if (end == digitsFrom || end - digitsFrom > 18 || end >= in.size() || in[end] != '\n') {
            return false;
        }
        value = std::strtoll(in.c_str() + at, nullptr, 10);
        at = end + 1;
        return true;
    }
    // Rejects any value outside int's range before narrowing, so a corrupt weight or index cannot
    // wrap around.
    bool Int(int& value) {
        long long read = 0;
        if (!Number(read) || read < -(1LL << 31) || read >= (1LL << 31)) return false;
        value = static_cast<int>(read);
        return true;
    }
    bool Flag(bool& value) {
        long long read = 0;
        if (!Number(read) || (read != 0 && read != 1)) return false;
        value = read == 1;
        return true;
    }
    // A count of items that take at least a byte each, so a corrupt one cannot ask for more.
    bool Count(std::size_t& count) {
        long long read = 0;
        // For example, a count of a million in a file with 40 bytes left is refused before Parse
        // resizes anything for it.
        if (!Number(read) || read < 0 || static_cast<std::size_t>(read) > in.size() - at) {
            return false;
        }
        count = static_cast<std::size_t>(read);
        return true;
    }
    bool Text(std::string& text) {
        std::size_t length = 0;
        // Besides the count check, the string's bytes and a newline right after them must still be
        // in the data: in "3\nabc\n", `at` is on 'a' once the length is read, and in[at + 3] must
        // be the newline.
        if (!Count(length) || length >= in.size() - at || in[at + length] != '\n') return false;
        text = in.substr(at, length);
        at += length + 1;
        return true;
    }
    // The fields in the order Writer::State writes them.
    bool State(PathState& state) {
        return Text(state.path) && Flag(state.exists) && Number(state.seconds) &&
               Number(state.nanoseconds) && Number(state.size);
    }
    bool AtEnd() const { return at == in.size(); }
    void Skip(std::size_t bytes) { at += bytes; }

  private:
    // A reference, so the Reader must not outlive the string it was built on.
    const std::string& in;
    std::size_t at = 0;
};

std::string Serialize(const Contents& contents) {
    Writer writer;
    writer.Number(static_cast<long long>(contents.stamp.environment.size()));
    for (const std::string& variable : contents.stamp.environment) writer.Text(variable);
    writer.Number(static_cast<long long>(contents.stamp.paths.size()));
    for (const PathState& state : contents.stamp.paths) writer.State(state);
    writer.Number(static_cast<long long>(contents.entries.size()));
    for (const Entry& entry : contents.entries) {
        writer.Text(entry.key.family);
        writer.Number(entry.key.weight);
        writer.Number(entry.key.italic ? 1 : 0);
        writer.Text(entry.file.path);
        writer.Number(entry.file.index);
        writer.Text(entry.file.family);
        writer.State(entry.fontState);
    }
    return writer.out;
}

// Any field that is out of place, out of range or cut short makes the whole file unreadable rather
// than partly read.
std::optional<Contents> Parse(const std::string& data) {
    const std::string header = Header;
    if (data.compare(0, header.size(), header) != 0) return std::nullopt;
    Reader reader(data);
    reader.Skip(header.size());
    Contents contents;
    std::size_t count = 0;
    if (!reader.Count(count)) return std::nullopt;
    contents.stamp.environment.resize(count);
    for (std::string& variable : contents.stamp.environment) {
        if (!reader.Text(variable)) return std::nullopt;
    }
    if (!reader.Count(count)) return std::nullopt;
    contents.stamp.paths.resize(count);
    for (PathState& state : contents.stamp.paths) {
        if (!reader.State(state)) return std::nullopt;
    }
    if (!reader.Count(count)) return std::nullopt;
    contents.entries.resize(count);
    for (Entry& entry : contents.entries) {
        if (!reader.Text(entry.key.family) || !reader.Int(entry.key.weight) ||
            !reader.Flag(entry.key.italic) || !reader.Text(entry.file.path) ||
            !reader.Int(entry.file.index) || !reader.Text(entry.file.family) ||
            !reader.State(entry.fontState)) {
            return std::nullopt;
        }
    }
    // Bytes left over after the last entry mean the file is not one Serialize wrote, so it is
    // refused too.
    if (!reader.AtEnd()) return std::nullopt;
    return contents;
}

std::optional<std::string> ReadFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return std::nullopt;
    std::string data;
    char buffer[8192];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        data.append(buffer, read);
        // Reading stops just past the limit, and the size check below then turns an oversized file
        // into no file.
        if (static_cast<long>(data.size()) > MaximumFileSize) break;
    }
    const bool failed = std::ferror(file) != 0 || static_cast<long>(data.size()) > MaximumFileSize;
    std::fclose(file);
    if (failed) return std::nullopt;
    return data;
}

// A temporary file renamed over the old one: a reader sees the old file or the new, whole.
void WriteAtomically(const std::string& path, const std::string& data) {
    // Creates each parent directory in turn, starting the search after the first character so a
    // leading slash yields no empty path; an error such as one for a directory that already exists
    // is ignored, since mkstemp fails anyway if a directory is really missing.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        mkdir(path.substr(0, slash).c_str(), 0700);
    }
    std::string temporary = path + ".XXXXXX";
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) return;
    std::size_t written = 0;
    while (written < data.size()) {
        const ssize_t wrote = write(descriptor, data.data() + written, data.size() - written);
        if (wrote <= 0) break;
        written += static_cast<std::size_t>(wrote);
    }
    // A short write or a failed close leaves the old file as it was and removes the partial
    // temporary.
    const bool complete = close(descriptor) == 0 && written == data.size();
    if (!complete || std::rename(temporary.c_str(), path.c_str()) != 0) unlink(temporary.c_str());
}

// Each variable and each recorded path must read now exactly as when the stamp was taken, and a
// path that has since appeared or vanished counts as a change.
bool Unchanged(const Stamp& stamp) {
    if (stamp.environment != SteeringEnvironment()) return false;
    for (const PathState& state : stamp.paths) {
        if (StateOf(state.path) != state) return false;
    }
    return true;
}

std::optional<FontFile> Lookup(const Contents& contents, const FontKey& key) {
    for (const Entry& entry : contents.entries) {
        if (entry.key == key) {
            // The stamp is checked only once the key is found, so a key that is not there costs no
            // stat calls; a stale hit ends the search as a miss.
            if (StateOf(entry.file.path) != entry.fontState || !Unchanged(contents.stamp)) break;
            return entry.file;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string MatchCachePath() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    std::string base;
    // XDG_CACHE_HOME counts only when it is absolute; otherwise HOME/.cache, and with neither
    // there is nowhere to keep the file.
    if (cache != nullptr && cache[0] == '/') {
        base = cache;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        base = std::string(home) + "/.cache";
    } else {
        return "";
    }
    return base + "/ovenbell/font-matches";
}

// An unreadable, unparsable or stale file is treated as empty and is rewritten with the fresh
// answer.
CachedMatch MatchCached(const FontKey& key, Matcher match) {
    const std::string path = MatchCachePath();
    std::optional<Contents> stored;
    if (!path.empty()) {
        if (const std::optional<std::string> data = ReadFile(path)) stored = Parse(*data);
    }
    if (stored) {
        if (const std::optional<FontFile> file = Lookup(*stored, key)) return {*file, true};
    }
    FontMatch fresh = match(key);
    // No match is not kept: a system without fonts asks fontconfig each time it starts.
    if (path.empty() || fresh.file.path.empty()) return {fresh.file, false};
    Contents updated;
    updated.stamp = TakeStamp(fresh.dependencies);
    // Old entries are kept only when they were drawn from the same state as the new one, and any
    // old entry for the same key is dropped, so each key appears once.
    if (stored && stored->stamp == updated.stamp) {
        for (const Entry& entry : stored->entries) {
            if (entry.key != key) updated.entries.push_back(entry);
        }
    }
    // The font file's state is taken now, after matching, so the next Lookup compares against the
    // file as it is.
    updated.entries.push_back({key, fresh.file, StateOf(fresh.file.path)});
    WriteAtomically(path, Serialize(updated));
    return {fresh.file, false};
}

}  // namespace standin::fonts
