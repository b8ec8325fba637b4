/* Small X client for the whole-program tests.
   qorvel_x_probe close <window id>: asks the window to close as a window manager's close
   box does (WM_PROTOCOLS client message carrying WM_DELETE_WINDOW).
   qorvel_x_probe cursor-hidden: exit status 0 when the pointer's cursor is fully
   transparent (the program hid it), 1 when it shows. */
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int send_close(Display* display, Window window)
{
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    return sent ? 0 : 1;
}

static int cursor_hidden(Display* display)
{
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (!image) {
        fprintf(stderr, "x_probe: no cursor image\n");
        return 2;
    }
    int hidden = 1;
    for (int i = 0; i < image->width * image->height; ++i) {
        if ((image->pixels[i] >> 24) & 0xFF) {
            hidden = 0;
        }
    }
    XFree(image);
    return hidden ? 0 : 1;
}

int main(int argc, char** argv)
{
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "x_probe: cannot open the display\n");
        return 2;
    }
    int status = 2;
    if (argc == 3 && strcmp(argv[1], "close") == 0) {
        status = send_close(display, (Window)strtoul(argv[2], NULL, 0));
    } else if (argc == 2 && strcmp(argv[1], "cursor-hidden") == 0) {
        status = cursor_hidden(display);
    } else {
        fprintf(stderr, "usage: qorvel_x_probe close <window id> | cursor-hidden\n");
    }
    XCloseDisplay(display);
    return status;
}
