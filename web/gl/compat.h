// The web build's GL compatibility layer: force-included into every source the web build
// compiles (`-include web/gl/compat.h`), it sends the few GL and GLU entry points that
// emscripten's LEGACY_GL_EMULATION gets wrong or lacks to the layer (compat.cpp), so the
// show's cue and effect files compile unchanged. The desktop build never sees this file.
//
// Each bridge can be switched off at run time (web_gl_set_bridge), which the browser tests
// use to show the difference it makes.
#pragma once
#include <GL/gl.h>
#include <GL/glu.h>

#ifdef __cplusplus
extern "C" {
#endif

// GL_INTENSITY and GL_GENERATE_MIPMAP_HINT are not in every gl.h the web build meets.
#ifndef GL_INTENSITY
#define GL_INTENSITY 0x8049
#endif
#ifndef GL_GENERATE_MIPMAP_HINT
#define GL_GENERATE_MIPMAP_HINT 0x8192
#endif

// The bridges, in the order of their names in web_gl_bridge_names.
enum {
    WEB_GL_IMMEDIATE = 0,  // every vertex carries colour and texture coordinate
    WEB_GL_GLU = 1,        // Debian's GLU: gluBuild2DMipmaps, quadrics
    WEB_GL_SPHERE_MAP = 2, // GL_SPHERE_MAP texture coordinates on the CPU
    WEB_GL_LIGHT = 3,      // positional GL lighting per vertex on the CPU
    WEB_GL_INTENSITY = 4,  // GL_INTENSITY as LUMINANCE_ALPHA
    WEB_GL_READ_RGB = 5,   // glReadPixels GL_RGB through RGBA
    WEB_GL_HINT = 6,       // GL 1.1's hints that WebGL lacks, taken and ignored
    WEB_GL_BRIDGE_COUNT = 7
};

extern const char* const web_gl_bridge_names[WEB_GL_BRIDGE_COUNT];

// Switches one bridge, best before the first GL call. Between frames works too: the
// lighting switch the layer keeps from the emulation while it lights is handed over (the
// emulation then lights as it would have from the start, or stops lighting), and the other
// bridges keep GL's current values whether on or off. Never inside glBegin/glEnd.
void web_gl_set_bridge(int bridge, int on);
int web_gl_bridge_on(int bridge);
// Off, the layer drops what costs in a frame nobody sees: glBegin/glEnd blocks with their
// vertices (GLU's cylinder included) and copies into textures; state changes, clears and
// the current values still go on, so a frame drawn afterwards comes out as it would have.
// A test hook, for reaching a late moment of the show quickly; switch between blocks only.
void web_gl_set_drawing(int on);
// The bridge called name (see web_gl_bridge_names), or -1.
int web_gl_bridge_by_name(const char* name);

// Sends the vertices the layer holds back to be drawn together (see compat.cpp's batches).
// Every GL call of the show that may change what a draw does sends them first (the
// redirections below); the shell calls it where a frame ends.
void web_gl_flush(void);
// The matrix mode as the show sets it, and the check before a matrix call: the batch holds
// eye-space vertices, so only calls on another matrix than the modelview send it.
void web_gl_matrix_mode(GLenum mode);
void web_gl_before_matrix(void);

// Query names for a context without queries: all 0.
void web_gl_no_queries(GLsizei n, GLuint* ids);

void web_gl_begin(GLenum mode);
void web_gl_end(void);
void web_gl_vertex2f(GLfloat x, GLfloat y);
void web_gl_vertex3f(GLfloat x, GLfloat y, GLfloat z);
void web_gl_normal3f(GLfloat x, GLfloat y, GLfloat z);
void web_gl_normal3fv(const GLfloat* v);
void web_gl_tex_coord2f(GLfloat s, GLfloat t);
void web_gl_color3f(GLfloat r, GLfloat g, GLfloat b);
void web_gl_color4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void web_gl_enable(GLenum cap);
void web_gl_disable(GLenum cap);
GLboolean web_gl_is_enabled(GLenum cap);
void web_gl_lightfv(GLenum light, GLenum pname, const GLfloat* params);
void web_gl_hint(GLenum target, GLenum mode);
void web_gl_tex_genf(GLenum coord, GLenum pname, GLfloat param);
void web_gl_tex_geni(GLenum coord, GLenum pname, GLint param);
void web_gl_tex_image_2d(GLenum target, GLint level, GLint internal_format, GLsizei width,
                         GLsizei height, GLint border, GLenum format, GLenum type,
                         const GLvoid* pixels);
void web_gl_copy_tex_image_2d(GLenum target, GLint level, GLenum internal_format, GLint x,
                              GLint y, GLsizei width, GLsizei height, GLint border);
void web_gl_read_pixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                        GLenum type, GLvoid* pixels);
GLint web_glu_build_2d_mipmaps(GLenum target, GLint components, GLint width, GLint height,
                               GLenum format, GLenum type, const void* data);
void web_glu_cylinder(GLUquadric* quad, GLdouble base, GLdouble top, GLdouble height,
                      GLint slices, GLint stacks);

#ifdef __cplusplus
}
#endif

// The redirections. The layer's own sources (WEB_GL_LAYER_SOURCE) call the emulation
// directly; Debian's GLU sources (WEB_GL_GLU_SOURCE) keep their own GLU names.
#ifndef WEB_GL_LAYER_SOURCE
#define glBegin(mode) web_gl_begin(mode)
#define glEnd() web_gl_end()
#define glVertex2f(x, y) web_gl_vertex2f(x, y)
#define glVertex3f(x, y, z) web_gl_vertex3f(x, y, z)
#define glNormal3f(x, y, z) web_gl_normal3f(x, y, z)
#define glNormal3fv(v) web_gl_normal3fv(v)
#define glTexCoord2f(s, t) web_gl_tex_coord2f(s, t)
#define glColor3f(r, g, b) web_gl_color3f(r, g, b)
#define glColor4f(r, g, b, a) web_gl_color4f(r, g, b, a)
#define glEnable(cap) web_gl_enable(cap)
#define glDisable(cap) web_gl_disable(cap)
#define glIsEnabled(cap) web_gl_is_enabled(cap)
#define glLightfv(light, pname, params) web_gl_lightfv(light, pname, params)
#define glHint(target, mode) web_gl_hint(target, mode)
#define glTexGenf(coord, pname, param) web_gl_tex_genf(coord, pname, param)
#define glTexGeni(coord, pname, param) web_gl_tex_geni(coord, pname, param)
#define glTexImage2D(target, level, internal, w, h, border, format, type, pixels) \
    web_gl_tex_image_2d(target, level, internal, w, h, border, format, type, pixels)
#define glCopyTexImage2D(target, level, internal, x, y, w, h, border) \
    web_gl_copy_tex_image_2d(target, level, internal, x, y, w, h, border)
#define glReadPixels(x, y, w, h, format, type, pixels) \
    web_gl_read_pixels(x, y, w, h, format, type, pixels)
// WebGL 1 has no occlusion queries or conditional rendering (GL 3.0). The seek's unseen
// frames ask GL_VERSION first and, on "OpenGL ES 2.0 (WebGL 1.0)", take the empty scissor,
// so these are never reached; they are answered with nothing so that the seek links.
#define glGenQueries(n, ids) web_gl_no_queries(n, ids)
#define glDeleteQueries(n, ids) ((void)(n), (void)(ids))
#define glBeginQuery(target, id) ((void)(target), (void)(id))
#define glEndQuery(target) ((void)(target))
#define glBeginConditionalRender(id, mode) ((void)(id), (void)(mode))
#define glEndConditionalRender() ((void)0)

// Everything else the show and GLU call that may change a draw sends the batch first.
#define glBindTexture(...) (web_gl_flush(), glBindTexture(__VA_ARGS__))
#define glBlendFunc(...) (web_gl_flush(), glBlendFunc(__VA_ARGS__))
#define glClear(...) (web_gl_flush(), glClear(__VA_ARGS__))
#define glClearColor(...) (web_gl_flush(), glClearColor(__VA_ARGS__))
#define glClearDepth(...) (web_gl_flush(), glClearDepth(__VA_ARGS__))
#define glColorMask(...) (web_gl_flush(), glColorMask(__VA_ARGS__))
#define glDepthFunc(...) (web_gl_flush(), glDepthFunc(__VA_ARGS__))
#define glDepthMask(...) (web_gl_flush(), glDepthMask(__VA_ARGS__))
#define glFogf(...) (web_gl_flush(), glFogf(__VA_ARGS__))
#define glFogfv(...) (web_gl_flush(), glFogfv(__VA_ARGS__))
#define glFogi(...) (web_gl_flush(), glFogi(__VA_ARGS__))
#define glScissor(...) (web_gl_flush(), glScissor(__VA_ARGS__))
#define glViewport(...) (web_gl_flush(), glViewport(__VA_ARGS__))
#define glTexParameterf(...) (web_gl_flush(), glTexParameterf(__VA_ARGS__))
#define glTexParameteri(...) (web_gl_flush(), glTexParameteri(__VA_ARGS__))
#define glPointSize(...) (web_gl_flush(), glPointSize(__VA_ARGS__))
#define glPixelStorei(...) (web_gl_flush(), glPixelStorei(__VA_ARGS__))
#define glGenTextures(...) (web_gl_flush(), glGenTextures(__VA_ARGS__))
#define glDeleteTextures(...) (web_gl_flush(), glDeleteTextures(__VA_ARGS__))
#define glGetIntegerv(...) (web_gl_flush(), glGetIntegerv(__VA_ARGS__))
#define glGetFloatv(...) (web_gl_flush(), glGetFloatv(__VA_ARGS__))
#define glGetString(...) (web_gl_flush(), glGetString(__VA_ARGS__))
#define glGetError() (web_gl_flush(), glGetError())
#define glShadeModel(...) (web_gl_flush(), glShadeModel(__VA_ARGS__))
#define glFinish() (web_gl_flush(), glFinish())
#define glFlush() (web_gl_flush(), glFlush())
#define glOrtho(...) (web_gl_flush(), glOrtho(__VA_ARGS__))
#define gluPerspective(...) (web_gl_flush(), gluPerspective(__VA_ARGS__))
#define glMatrixMode(mode) web_gl_matrix_mode(mode)
#define glLoadIdentity() (web_gl_before_matrix(), glLoadIdentity())
#define glLoadMatrixf(...) (web_gl_before_matrix(), glLoadMatrixf(__VA_ARGS__))
#define glPushMatrix() (web_gl_before_matrix(), glPushMatrix())
#define glPopMatrix() (web_gl_before_matrix(), glPopMatrix())
#define glTranslatef(...) (web_gl_before_matrix(), glTranslatef(__VA_ARGS__))
#define glRotatef(...) (web_gl_before_matrix(), glRotatef(__VA_ARGS__))
#define glScalef(...) (web_gl_before_matrix(), glScalef(__VA_ARGS__))
#ifndef WEB_GL_GLU_SOURCE
#define gluBuild2DMipmaps(target, components, w, h, format, type, data) \
    web_glu_build_2d_mipmaps(target, components, w, h, format, type, data)
#define gluCylinder(quad, base, top, height, slices, stacks) \
    web_glu_cylinder(quad, base, top, height, slices, stacks)
#endif
#endif
