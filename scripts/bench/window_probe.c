/* Looks at a top-level X window by its exact title, cheaply enough to poll every millisecond:
 *   probe first-frame TITLE   connects, says "ready", then prints the time (epoch microseconds)
 *                             at which the window is first viewable with a non-black pixel in
 *                             its middle row
 *   probe digest TITLE        a checksum of the window's pixels */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static long long now_us(void) {
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

static Window find(Display *d, Window w, const char *title) {
    char *name = NULL;
    if (XFetchName(d, w, &name) && name) {
        int same = strcmp(name, title) == 0;
        XFree(name);
        XWindowAttributes a;
        if (same && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return w;
    }
    Window root, parent, *children = NULL, found = 0;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; i++) found = find(d, children[i], title);
    if (children) XFree(children);
    return found;
}

static int ignore(Display *d, XErrorEvent *e) { (void)d; (void)e; return 0; }

int main(int argc, char **argv) {
    if (argc < 3) return 2;
    Display *d = XOpenDisplay(NULL);
    if (!d) return 2;
    XSetErrorHandler(ignore);
    int first = strcmp(argv[1], "first-frame") == 0;
    if (first) {
        printf("ready\n");
        fflush(stdout);
    }
    for (int tries = 0; tries < 20000; tries++) {
        Window w = find(d, DefaultRootWindow(d), argv[2]);
        XWindowAttributes a;
        if (w && XGetWindowAttributes(d, w, &a)) {
            int y = first ? a.height / 2 : 0, h = first ? 1 : a.height;
            XImage *img = XGetImage(d, w, 0, y, a.width, h, AllPlanes, ZPixmap);
            if (img) {
                unsigned long sum = 0, lit = 0;
                for (int j = 0; j < h; j++)
                    for (int i = 0; i < a.width; i++) {
                        unsigned long p = XGetPixel(img, i, j);
                        sum = sum * 31 + p;
                        lit |= p;
                    }
                XDestroyImage(img);
                if (!first) { printf("%lx\n", sum); return 0; }
                if (lit & 0xffffff) { printf("%lld\n", now_us()); return 0; }
            }
        }
        struct timespec pause = {0, 1000000};
        nanosleep(&pause, NULL);
    }
    printf("never\n");
    return 1;
}
