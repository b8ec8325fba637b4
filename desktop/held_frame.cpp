// The paused frame: one colour render buffer of the picture's size, filled by a blit from the
// back buffer before the frame is shown, and blitted back when the window needs it again. A
// blit changes no state the show carries from frame to frame (only the frame buffer
// bindings, which go back to the window's, and the scissor, which it sets aside).
#define GL_GLEXT_PROTOTYPES 1
#include "desktop/held_frame.h"
#include "core/show_view.h"
#include "desktop/window.h"
#include <GL/gl.h>
#include <GL/glext.h>

static GLuint held_buffer = 0;   // frame buffer object; 0 when no frame is held
static GLuint held_colour = 0;   // its render buffer
static int held_width = 0;       // pixels of the picture held
static int held_height = 0;

// Runs one blit with the scissor test set aside (its box would cut the copy into the held
// buffer, whose picture starts at its own corner); false on a GL error.
static bool blit(GLuint from, GLuint to, const int source[4], const int target[4], GLenum filter)
{
    while (glGetError() != GL_NO_ERROR) {
    }
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glBlitFramebuffer(source[0], source[1], source[0] + source[2], source[1] + source[3], target[0],
                      target[1], target[0] + target[2], target[1] + target[3], GL_COLOR_BUFFER_BIT, filter);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (scissor) {
        glEnable(GL_SCISSOR_TEST);
    }
    return glGetError() == GL_NO_ERROR;
}

bool hold_frame()
{
    drop_held_frame(false);
    glGenFramebuffers(1, &held_buffer);
    glGenRenderbuffers(1, &held_colour);
    glBindRenderbuffer(GL_RENDERBUFFER, held_colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, show_view.width, show_view.height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, held_buffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, held_colour);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    held_width = show_view.width;
    held_height = show_view.height;
    const int picture[4] = {show_view.x, show_view.y, show_view.width, show_view.height};
    const int whole[4] = {0, 0, held_width, held_height};
    if (!complete || !blit(0, held_buffer, picture, whole, GL_NEAREST)) {
        drop_held_frame(false);
        return false;
    }
    return true;
}

bool show_held_frame()
{
    if (held_buffer == 0) {
        return false;
    }
    const int whole[4] = {0, 0, held_width, held_height};
    const int picture[4] = {show_view.x, show_view.y, show_view.width, show_view.height};
    const bool same_size = held_width == show_view.width && held_height == show_view.height;
    if (!blit(held_buffer, 0, whole, picture, same_size ? GL_NEAREST : GL_LINEAR)) {
        return false;
    }
    swap_buffers();
    return true;
}

void drop_held_frame(bool context_gone)
{
    if (!context_gone && held_buffer != 0) {
        glDeleteFramebuffers(1, &held_buffer);
        glDeleteRenderbuffers(1, &held_colour);
    }
    held_buffer = 0;
    held_colour = 0;
}
