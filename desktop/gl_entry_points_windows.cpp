// The GL functions after 1.1 that the program calls, for Windows. opengl32.dll exports GL 1.1
// alone; the driver gives the later ones through wglGetProcAddress (SDL_GL_GetProcAddress)
// once a context is current. Each is defined here under its own name, so the core and the
// desktop call them as they do on Linux, and looked up on its first call. A function the
// driver lacks does nothing and returns 0 (a frame buffer then reads as incomplete, and the
// callers take their ways without one).
#include <SDL.h>

template <typename Function>
static Function entry_point(Function* slot, const char* name)
{
    if (!*slot) {
        *slot = reinterpret_cast<Function>(SDL_GL_GetProcAddress(name));
    }
    return *slot;
}

// A function returning nothing: RETURN_TYPE void; one returning a value gives 0 when absent.
#define GL_ENTRY(return_type, name, parameters, arguments)                                      \
    extern "C" return_type APIENTRY name parameters                                             \
    {                                                                                           \
        static return_type (APIENTRY * pointer) parameters = nullptr;                           \
        if (auto function = entry_point(&pointer, #name)) {                                     \
            return function arguments;                                                          \
        }                                                                                       \
        return static_cast<return_type>(0);                                                     \
    }

GL_ENTRY(void, glGenFramebuffers, (GLsizei n, GLuint* ids), (n, ids))
GL_ENTRY(void, glDeleteFramebuffers, (GLsizei n, const GLuint* ids), (n, ids))
GL_ENTRY(void, glBindFramebuffer, (GLenum target, GLuint id), (target, id))
GL_ENTRY(GLenum, glCheckFramebufferStatus, (GLenum target), (target))
GL_ENTRY(void, glFramebufferRenderbuffer, (GLenum target, GLenum attachment, GLenum kind, GLuint id),
         (target, attachment, kind, id))
GL_ENTRY(void, glBlitFramebuffer,
         (GLint x0, GLint y0, GLint x1, GLint y1, GLint to_x0, GLint to_y0, GLint to_x1, GLint to_y1,
          GLbitfield mask, GLenum filter),
         (x0, y0, x1, y1, to_x0, to_y0, to_x1, to_y1, mask, filter))
GL_ENTRY(void, glGenRenderbuffers, (GLsizei n, GLuint* ids), (n, ids))
GL_ENTRY(void, glDeleteRenderbuffers, (GLsizei n, const GLuint* ids), (n, ids))
GL_ENTRY(void, glBindRenderbuffer, (GLenum target, GLuint id), (target, id))
GL_ENTRY(void, glRenderbufferStorage, (GLenum target, GLenum format, GLsizei width, GLsizei height),
         (target, format, width, height))
GL_ENTRY(void, glGenQueries, (GLsizei n, GLuint* ids), (n, ids))
GL_ENTRY(void, glDeleteQueries, (GLsizei n, const GLuint* ids), (n, ids))
GL_ENTRY(void, glBeginQuery, (GLenum target, GLuint id), (target, id))
GL_ENTRY(void, glEndQuery, (GLenum target), (target))
GL_ENTRY(void, glBeginConditionalRender, (GLuint id, GLenum mode), (id, mode))
GL_ENTRY(void, glEndConditionalRender, (), ())
