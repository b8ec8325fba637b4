// What Debian's GLU needs from GL that WebGL 1 lacks, for the web build (see glu_glue.h),
// and the two error-string tables of the GLU parts the show does not use (NURBS and the
// tessellator are not compiled).
#include "web/gl/compat.h"

#include <GL/gl.h>

#ifndef GL_UNPACK_SKIP_IMAGES
#define GL_UNPACK_SKIP_IMAGES 0x806D
#define GL_UNPACK_IMAGE_HEIGHT 0x806E
#define GL_PACK_SKIP_IMAGES 0x806B
#define GL_PACK_IMAGE_HEIGHT 0x806C
#endif

// The pixel-store parameters GL 1.1 has and WebGL 1 does not; the show never sets them,
// so GL's initial value, 0, is the right answer.
static const GLenum MISSING_PIXEL_STORE[] = {
    GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS, GL_UNPACK_LSB_FIRST,
    GL_UNPACK_SWAP_BYTES, GL_UNPACK_SKIP_IMAGES, GL_UNPACK_IMAGE_HEIGHT,
    GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS, GL_PACK_LSB_FIRST,
    GL_PACK_SWAP_BYTES, GL_PACK_SKIP_IMAGES, GL_PACK_IMAGE_HEIGHT};
enum { MISSING_PIXEL_STORE_COUNT = sizeof MISSING_PIXEL_STORE / sizeof MISSING_PIXEL_STORE[0] };

static int missing_in_webgl(GLenum pname)
{
    for (int i = 0; i < MISSING_PIXEL_STORE_COUNT; ++i) {
        if (MISSING_PIXEL_STORE[i] == pname) {
            return 1;
        }
    }
    return 0;
}

void web_glu_get_integerv(GLenum pname, GLint* value)
{
    if (missing_in_webgl(pname)) {
        *value = 0;
        return;
    }
    glGetIntegerv(pname, value);
}

// GLU restores every parameter it read; setting the missing ones to 0 changes nothing.
void web_glu_pixel_storei(GLenum pname, GLint value)
{
    if (missing_in_webgl(pname)) {
        return;
    }
    glPixelStorei(pname, value);
}

// Only GLU's proxy-texture probe asks, and only when GL_VERSION reads as 1.1 or later,
// which WebGL's "OpenGL ES ..." never does; 0 sends GLU to GL_MAX_TEXTURE_SIZE.
void web_glu_get_tex_level_parameteriv(GLenum target, GLint level, GLenum pname, GLint* value)
{
    (void)target;
    (void)level;
    (void)pname;
    *value = 0;
}

const unsigned char* __gluNURBSErrorString(int errnum)
{
    (void)errnum;
    return (const unsigned char*)"NURBS error";
}

const unsigned char* __gluTessErrorString(int errnum)
{
    (void)errnum;
    return (const unsigned char*)"tessellation error";
}
