// The program's modules (accessibility, session bus), loaded with dlopen only when needed, so that
// the libraries they carry are mapped only then.
#pragma once

#include <dlfcn.h>

namespace standin {

// The module beside the program (a build tree), or in the install's folder for modules; null if
// neither loads.
void* LoadProgramModule(const char* fileName);
// The function `symbol` of that module, as a pointer of type `Entry`; null where either is missing.
template <typename Entry>
Entry ProgramModuleEntry(const char* fileName, const char* symbol) {
    void* library = LoadProgramModule(fileName);
    return library != nullptr ? reinterpret_cast<Entry>(dlsym(library, symbol)) : nullptr;
}

}  // namespace standin
