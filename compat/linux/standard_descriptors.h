// Making sure that descriptors 0 to 2 are open before the process opens anything else.
#pragma once

namespace standin {

// Opens /dev/null on each of standard input, output and error that the launcher left closed.
// Otherwise the next descriptor opened (the X connection) would take that number, and a library's
// complaint written to "standard error" would go into it.
void OpenStandardDescriptors();

}  // namespace standin
