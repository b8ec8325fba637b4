// Quads drawn as triangles. GL leaves open how a polygon of more than three vertices is cut
// into triangles (only a convex combination of its vertices is required), and drivers cut a
// quad along either diagonal, even the same driver for screen-aligned and for 3D quads. Where
// the corners differ (lighting, a relief, a texture's perspective), the two cuts give visibly
// different pictures. Every quad of the show is therefore sent as the two triangles (0, 1, 2)
// and (0, 2, 3) of its corners, which every conformant driver draws alike. The last corner
// given is still corner 3, so the current texture coordinate after a quad stays as it was.
#pragma once
#include <GL/gl.h>

struct QuadCorner {
    float s, t;     // texture coordinate
    float x, y, z;  // position
};

constexpr int QUAD_TRIANGLE_ORDER[6] = {0, 1, 2, 0, 2, 3};

// Inside glBegin(GL_TRIANGLES): the quad of the four corners, each with its texture
// coordinate; the current normal and colour apply to all of them.
inline void quad_triangles(const QuadCorner (&corners)[4])
{
    for (int i : QUAD_TRIANGLE_ORDER) {
        glTexCoord2f(corners[i].s, corners[i].t);
        glVertex3f(corners[i].x, corners[i].y, corners[i].z);
    }
}

// The same without texture coordinates (the current one applies).
inline void plain_quad_triangles(const QuadCorner (&corners)[4])
{
    for (int i : QUAD_TRIANGLE_ORDER) {
        glVertex3f(corners[i].x, corners[i].y, corners[i].z);
    }
}
