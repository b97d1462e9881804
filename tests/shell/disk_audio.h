// Sends the tones of the players started in a scope to a file through SDL's disk driver, and gives
// the environment back afterwards (the tests' own is the silent driver).
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

class DiskAudio {
  public:
    explicit DiskAudio(const std::string& file)
        : driver_(Get("SDL_AUDIODRIVER")), file_(Get("SDL_DISKAUDIOFILE")) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    }
    ~DiskAudio() {
        Restore("SDL_AUDIODRIVER", driver_);
        Restore("SDL_DISKAUDIOFILE", file_);
    }
    DiskAudio(const DiskAudio&) = delete;
    DiskAudio& operator=(const DiskAudio&) = delete;

  private:
    static std::optional<std::string> Get(const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
    static void Restore(const char* name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

    std::optional<std::string> driver_;
    std::optional<std::string> file_;
};
