/* Put ahead of every file of a Windows build (cmake/windows_dependencies.cmake). Windows'
 * GL/gl.h stops at GL 1.1 and, unlike Mesa's, does not pull in GL/glext.h, so both come here,
 * with the prototypes of the later functions (desktop/gl_entry_points_windows.cpp defines
 * them). GL/gl.h and GL/glu.h would include <windows.h> for their calling-convention macros, whose VK_
 * key names and other macros the program's own names must not meet; the macros are defined
 * here exactly as <windows.h> defines them, so that a file that includes it later agrees. */
#ifndef QORVEL_WINDOWS_GL_H
#define QORVEL_WINDOWS_GL_H
#ifndef WINAPI
#define WINAPI __stdcall
#endif
#define APIENTRY WINAPI
#define DECLSPEC_IMPORT __declspec (dllimport)
#define WINGDIAPI DECLSPEC_IMPORT
#define CALLBACK __stdcall
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#endif
