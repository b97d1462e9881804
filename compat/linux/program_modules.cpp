// Finding and loading the program's modules (see program_modules.h).
#include "program_modules.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <string>

namespace standin {

void* LoadProgramModule(const char* fileName) {
    char self[PATH_MAX];
    // readlink writes no terminating NUL, so the string is built from the returned length; a
    // failed or empty read gives null.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return nullptr;
    std::string folder(self, static_cast<std::size_t>(length));
    // Cuts after the last slash, keeping the folder with its slash so that file names append
    // directly.
    folder.erase(folder.rfind('/') + 1);
    for (const std::string& candidate :
         {folder + fileName, folder + OVENBELL_LIBDIR_FROM_BIN + "/" + fileName}) {
        if (access(candidate.c_str(), R_OK) != 0) continue;
        if (void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
    }
    return nullptr;
}

}  // namespace standin
