// The program's modules (accessibility, session bus), loaded with dlopen only when needed, so that
// the libraries they carry are mapped only then.
#pragma once

namespace standin {

// The module beside the program (a build tree), or in the install's folder for modules; null if
// neither loads.
void* LoadProgramModule(const char* fileName);

}  // namespace standin
