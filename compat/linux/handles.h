// Handle values of the stand-in: one sequence for windows, device contexts and GDI objects, so
// that no two live objects of any kind share a value.
#pragma once

namespace standin {

void* NewHandle();

}  // namespace standin
