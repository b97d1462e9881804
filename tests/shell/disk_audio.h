// Sends the tones of the players started in a scope to a file through SDL's disk driver, and gives
// the environment back afterwards (the tests' own is the silent driver).
#pragma once

#include <string>

#include "scoped_environment.h"

class DiskAudio {
  public:
    explicit DiskAudio(const std::string& file)
        : environment_({{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", file}}) {}

  private:
    ScopedEnvironment environment_;
};
