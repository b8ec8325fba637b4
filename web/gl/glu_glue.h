// Force-included into Debian's GLU sources when the web build compiles them: GLU's own
// GL calls go through the layer (compat.h), and the pixel-store queries that WebGL 1 does
// not know are answered here (see glu_glue.c), since GLU reads all of them before every
// upload and would otherwise work from uninitialised values.
#pragma once
#define WEB_GL_GLU_SOURCE
#include "web/gl/compat.h"

#ifdef __cplusplus
extern "C" {
#endif
void web_glu_get_integerv(GLenum pname, GLint* value);
void web_glu_pixel_storei(GLenum pname, GLint value);
void web_glu_get_tex_level_parameteriv(GLenum target, GLint level, GLenum pname, GLint* value);
#ifdef __cplusplus
}
#endif

#define glGetIntegerv(pname, value) web_glu_get_integerv(pname, value)
#define glPixelStorei(pname, value) web_glu_pixel_storei(pname, value)
#define glGetTexLevelParameteriv(target, level, pname, value) \
    web_glu_get_tex_level_parameteriv(target, level, pname, value)
