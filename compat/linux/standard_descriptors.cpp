// Making sure that descriptors 0 to 2 are open before the process opens anything else.
#include "standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace standin {

void OpenStandardDescriptors() {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is the one just found closed, since those below it are open.
        const int opened = open("/dev/null", O_RDWR);
        if (opened < 0) return;
        if (opened != descriptor) {
            close(opened);
            return;
        }
    }
}

}  // namespace standin
