// The web GL layer (see compat.h): what emscripten's LEGACY_GL_EMULATION (Debian's
// emscripten 3.1.6) lacks for the show, bridged on top of it. Built for the web only,
// with WEB_GL_LAYER_SOURCE, so the GL names below are the emulation's own.
#include "web/gl/compat.h"
#include "web/gl/compat_math.h"

#include <cstdint>
#include <cstring>
#include <vector>

#ifdef glBegin
#error "web: build the layer with -DWEB_GL_LAYER_SOURCE, it must call the emulation itself"
#endif

const char* const web_gl_bridge_names[WEB_GL_BRIDGE_COUNT] = {
    "immediate", "glu", "spheremap", "light", "intensity", "readrgb", "hint"};

namespace {

bool bridge_enabled[WEB_GL_BRIDGE_COUNT] = {true, true, true, true, true, true, true};

// Off: blocks, their vertices and the copies into textures are dropped (web_gl_set_drawing).
bool drawing = true;
bool block_dropped = false;  // the current glBegin/glEnd block is being dropped

// Current values, as GL keeps them between and inside glBegin/glEnd.
float current_colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
float current_normal[3] = {0.0f, 0.0f, 1.0f};
float current_tex_coord[2] = {0.0f, 0.0f};

bool in_block = false;
bool block_needs_eye = false;   // lighting or sphere map in this block
float block_modelview[16] = {};
float block_normal_matrix[9] = {};

bool lighting_enabled = false;
CompatLighting lighting;
bool lighting_ready = false;

bool tex_gen_s = false;
bool tex_gen_t = false;
GLint tex_gen_mode_s = GL_EYE_LINEAR;
GLint tex_gen_mode_t = GL_EYE_LINEAR;

std::vector<uint8_t> scratch;
std::vector<uint8_t> converted;

CompatLighting& lighting_state()
{
    if (!lighting_ready) {
        compat_default_lighting(&lighting);
        lighting_ready = true;
    }
    return lighting;
}

// The CPU bridges work through the per-vertex stream, so they stand or fall with it.
bool immediate_on()
{
    return bridge_enabled[WEB_GL_IMMEDIATE];
}

bool light_on()
{
    return immediate_on() && bridge_enabled[WEB_GL_LIGHT];
}

bool sphere_map_on()
{
    return immediate_on() && bridge_enabled[WEB_GL_SPHERE_MAP];
}

bool sphere_s()
{
    return sphere_map_on() && tex_gen_s && tex_gen_mode_s == GL_SPHERE_MAP;
}

bool sphere_t()
{
    return sphere_map_on() && tex_gen_t && tex_gen_mode_t == GL_SPHERE_MAP;
}

void read_modelview(float m[16])
{
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
}

}  // namespace

extern "C" {

void web_gl_set_bridge(int bridge, int on)
{
    if (bridge < 0 || bridge >= WEB_GL_BRIDGE_COUNT) {
        return;
    }
    web_gl_flush();
    const bool lit_here = light_on();
    bridge_enabled[bridge] = on != 0;
    // Who lights changed hands: the emulation gets GL's switches as they stand, or loses them.
    // While the layer lights, the emulation's switches are off; while the emulation lights,
    // they are GL's. Only a switch that is on differs, so nothing is called before the
    // first GL call (there may be no context yet).
    if (light_on() != lit_here) {
        const bool emulation_lights = !light_on();
        if (lighting_enabled) {
            if (emulation_lights) {
                glEnable(GL_LIGHTING);
            } else {
                glDisable(GL_LIGHTING);
            }
        }
        if (lighting_state().normalize) {
            if (emulation_lights) {
                glEnable(GL_NORMALIZE);
            } else {
                glDisable(GL_NORMALIZE);
            }
        }
    }
}

int web_gl_bridge_on(int bridge)
{
    return bridge >= 0 && bridge < WEB_GL_BRIDGE_COUNT && bridge_enabled[bridge] ? 1 : 0;
}

int web_gl_bridge_by_name(const char* name)
{
    for (int i = 0; name && i < WEB_GL_BRIDGE_COUNT; ++i) {
        if (std::strcmp(name, web_gl_bridge_names[i]) == 0) {
            return i;
        }
    }
    return -1;
}

// ---------------------------------------------------------------------------------------
// 1. Immediate mode. The emulation appends each glColor/glNormal/glTexCoord called inside
// glBegin to the vertex stream as it comes and takes the layout from the first vertex, so
// a block whose vertices set different attributes (a normal once per face, a texture
// coordinate skipped where it repeats) comes out scrambled. The bridge keeps GL's current
// values itself and sends the same attributes, in the same order, before every vertex:
// texture coordinate, (the normal only when the emulation lights), colour, position.
// The emulation also lacks GL_QUAD_STRIP and GL_POLYGON (GLU's cylinder draws quad
// strips). A polygon is the fan it equals; a quad strip is sent as triangles split on
// the diagonal Mesa uses (first to fourth vertex of each quad, not the triangle strip's
// second to third), which matters wherever colours or sphere-map coordinates vary
// across a quad that is not flat in them.
// ---------------------------------------------------------------------------------------

namespace {

struct Resolved {
    float tex_coord[2];
    float normal[3];
    float colour[4];
    float position[3];
    bool two_d;
};

// Quad k of a strip is (v2k, v2k+1, v2k+3, v2k+2); Mesa draws it as the triangles
// (v2k, v2k+1, v2k+3) and (v2k, v2k+3, v2k+2).
bool block_is_quad_strip = false;
Resolved strip_pair[2];  // the pair that closed the previous quad
Resolved strip_next;     // the first vertex of the next pair
int strip_count = 0;     // vertices of the strip so far

// Batches. Each glBegin/glEnd block would be one draw of the emulation, with its own buffer
// upload and uniforms: the lattice's 2,000 cubes, the landscape's cells and the grids' cells
// cost more in those than in their pixels. While the layer resolves every vertex anyway, it
// also takes it to eye space (the block's modelview, read once) and keeps it; consecutive
// blocks then go out as one client-array draw with the identity as modelview, until a call
// that may change what a draw does (any GL call but the current values and the modelview's
// own matrix calls, see compat.h's redirections) or a full batch sends them. Fog sees the
// same eye-space depth. Blocks the emulation lights itself (the light bridge off) and
// modelviews that are not affine keep the one draw per block.
struct BatchVertex {
    float position[3];  // eye space
    float tex_coord[2];
    uint8_t colour[4];  // the byte the emulation's own stream would hold
};
constexpr int BATCH_CAPACITY = 65532;  // vertices (a multiple of 3 and 4): 1.5 MB, under the
                                       // emulation's 2 MB temporary vertex buffer
BatchVertex batch[BATCH_CAPACITY];
int batch_count = 0;
GLenum batch_mode = GL_TRIANGLES;      // GL_TRIANGLES or GL_POINTS
GLenum matrix_mode = GL_MODELVIEW;     // as the show last set it

bool block_batched = false;            // this block goes into the batch
GLenum block_mode = GL_TRIANGLES;      // as called, GL_POLYGON taken as GL_TRIANGLE_FAN
int block_vertex_count = 0;
BatchVertex block_corners[3];          // kept for strips, fans and quads
BatchVertex primitive[4];              // the primitive being gathered
int primitive_count = 0;

uint8_t colour_byte(float c)
{
    return static_cast<uint8_t>(compat_byte_exact(c) * 255.0f);
}

void draw_batch()
{
    if (batch_count == 0) {
        return;
    }
    if (matrix_mode != GL_MODELVIEW) {
        glMatrixMode(GL_MODELVIEW);
    }
    glPushMatrix();
    glLoadIdentity();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(BatchVertex), batch[0].position);
    glTexCoordPointer(2, GL_FLOAT, sizeof(BatchVertex), batch[0].tex_coord);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(BatchVertex), batch[0].colour);
    glDrawArrays(batch_mode, 0, batch_count);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopMatrix();
    if (matrix_mode != GL_MODELVIEW) {
        glMatrixMode(matrix_mode);
    }
    batch_count = 0;
}

void add_to_batch(const BatchVertex* vertices, int count)
{
    if (batch_count + count > BATCH_CAPACITY) {
        draw_batch();
    }
    std::memcpy(&batch[batch_count], vertices, sizeof(BatchVertex) * static_cast<size_t>(count));
    batch_count += count;
}

// One vertex of the block, as GL assembles the block's primitives: triangles out, each with
// its corners in the order GL (and Mesa) gives them.
void assemble(const BatchVertex& v)
{
    const int n = block_vertex_count++;
    switch (block_mode) {
    case GL_POINTS:
        add_to_batch(&v, 1);
        return;
    case GL_TRIANGLES:
        primitive[primitive_count++] = v;
        if (primitive_count == 3) {
            add_to_batch(primitive, 3);
            primitive_count = 0;
        }
        return;
    case GL_QUADS:
        // Split on the first corner's diagonal, as both Mesa and the emulation do.
        primitive[primitive_count++] = v;
        if (primitive_count == 4) {
            const BatchVertex t[6] = {primitive[0], primitive[1], primitive[2], primitive[0], primitive[2], primitive[3]};
            add_to_batch(t, 6);
            primitive_count = 0;
        }
        return;
    case GL_TRIANGLE_STRIP:
        if (n >= 2) {
            // GL's order: odd triangles swap their first two corners.
            const BatchVertex t[3] = {n % 2 ? block_corners[1] : block_corners[0],
                                      n % 2 ? block_corners[0] : block_corners[1], v};
            add_to_batch(t, 3);
        }
        block_corners[0] = block_corners[1];
        block_corners[1] = v;
        return;
    case GL_TRIANGLE_FAN:
        if (n == 0) {
            block_corners[0] = v;
        } else {
            if (n >= 2) {
                const BatchVertex t[3] = {block_corners[0], block_corners[1], v};
                add_to_batch(t, 3);
            }
            block_corners[1] = v;
        }
        return;
    default:
        return;
    }
}

bool affine(const float m[16])
{
    return m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f;
}

void emit(const Resolved& v)
{
    if (block_batched) {
        BatchVertex b;
        const float object[4] = {v.position[0], v.position[1], v.two_d ? 0.0f : v.position[2], 1.0f};
        float eye[4];
        compat_transform_point(block_modelview, object, eye);
        b.position[0] = eye[0];
        b.position[1] = eye[1];
        b.position[2] = eye[2];
        b.tex_coord[0] = v.tex_coord[0];
        b.tex_coord[1] = v.tex_coord[1];
        for (int k = 0; k < 4; ++k) {
            b.colour[k] = colour_byte(v.colour[k]);
        }
        assemble(b);
        return;
    }
    glTexCoord2f(v.tex_coord[0], v.tex_coord[1]);
    if (!light_on() && lighting_enabled) {
        glNormal3f(v.normal[0], v.normal[1], v.normal[2]);
    }
    glColor4f(compat_byte_exact(v.colour[0]), compat_byte_exact(v.colour[1]),
              compat_byte_exact(v.colour[2]), compat_byte_exact(v.colour[3]));
    if (v.two_d) {
        glVertex2f(v.position[0], v.position[1]);
    } else {
        glVertex3f(v.position[0], v.position[1], v.position[2]);
    }
}

Resolved resolve(float x, float y, float z, bool two_d)
{
    Resolved v = {{current_tex_coord[0], current_tex_coord[1]},
                  {current_normal[0], current_normal[1], current_normal[2]},
                  {current_colour[0], current_colour[1], current_colour[2], current_colour[3]},
                  {x, y, z},
                  two_d};
    if (block_needs_eye) {
        const float object[4] = {x, y, z, 1.0f};
        float eye[4];
        float eye_normal[3];
        compat_transform_point(block_modelview, object, eye);
        compat_transform_normal(block_normal_matrix, current_normal, eye_normal);
        if (sphere_s() || sphere_t()) {
            float st[2];
            compat_sphere_map(eye, eye_normal, st);
            if (sphere_s()) {
                v.tex_coord[0] = st[0];
            }
            if (sphere_t()) {
                v.tex_coord[1] = st[1];
            }
        }
        if (light_on() && lighting_enabled) {
            compat_light_vertex(lighting_state(), eye, eye_normal, v.colour);
        }
    }
    return v;
}

}  // namespace

void web_gl_set_drawing(int on)
{
    draw_batch();
    drawing = on != 0;
}

void web_gl_begin(GLenum mode)
{
    block_dropped = !drawing;
    if (block_dropped) {
        return;
    }
    block_is_quad_strip = false;
    if (mode == GL_QUAD_STRIP) {
        if (immediate_on()) {
            block_is_quad_strip = true;
            strip_count = 0;
            mode = GL_TRIANGLES;
        } else {
            mode = GL_TRIANGLE_STRIP;
        }
    } else if (mode == GL_POLYGON) {
        mode = GL_TRIANGLE_FAN;
    }
    in_block = true;
    // GL forbids matrix changes inside a block, so one read serves every vertex.
    block_needs_eye = (light_on() && lighting_enabled) || sphere_s() || sphere_t();
    const bool batchable_mode = mode == GL_POINTS || mode == GL_TRIANGLES || mode == GL_QUADS ||
                                mode == GL_TRIANGLE_STRIP || mode == GL_TRIANGLE_FAN;
    const bool emulation_lights = lighting_enabled && !light_on();
    block_batched = false;
    if (immediate_on() && batchable_mode && !emulation_lights) {
        read_modelview(block_modelview);
        block_batched = affine(block_modelview);
    } else if (block_needs_eye) {
        read_modelview(block_modelview);
    }
    if (block_needs_eye && !compat_normal_matrix(block_modelview, block_normal_matrix)) {
        std::memset(block_normal_matrix, 0, sizeof block_normal_matrix);
    }
    if (block_batched) {
        const GLenum kind = mode == GL_POINTS ? GL_POINTS : GL_TRIANGLES;
        if (kind != batch_mode) {
            draw_batch();
            batch_mode = kind;
        }
        // A quad strip is already cut into triangles by the layer.
        block_mode = block_is_quad_strip ? GL_TRIANGLES : mode;
        block_vertex_count = 0;
        primitive_count = 0;
        return;
    }
    draw_batch();
    glBegin(mode);
}

void web_gl_end(void)
{
    if (block_dropped) {
        block_dropped = false;
        return;
    }
    in_block = false;
    block_is_quad_strip = false;
    if (block_batched) {
        block_batched = false;
        return;
    }
    glEnd();
}

void web_gl_no_queries(GLsizei n, GLuint* ids)
{
    for (GLsizei i = 0; i < n; ++i) {
        ids[i] = 0;
    }
}

void web_gl_flush(void)
{
    draw_batch();
}

void web_gl_matrix_mode(GLenum mode)
{
    if (mode != GL_MODELVIEW) {
        draw_batch();
    }
    matrix_mode = mode;
    glMatrixMode(mode);
}

void web_gl_before_matrix(void)
{
    if (matrix_mode != GL_MODELVIEW) {
        draw_batch();
    }
}

static void layer_vertex(float x, float y, float z, bool two_d)
{
    if (block_dropped) {
        return;
    }
    if (!immediate_on() || !in_block) {
        if (two_d) {
            glVertex2f(x, y);
        } else {
            glVertex3f(x, y, z);
        }
        return;
    }
    const Resolved v = resolve(x, y, z, two_d);
    if (!block_is_quad_strip) {
        emit(v);
        return;
    }
    // A quad is complete on every second vertex after the first pair.
    if (strip_count < 2) {
        strip_pair[strip_count] = v;
    } else if (strip_count % 2 == 0) {
        strip_next = v;
    } else {
        emit(strip_pair[0]);
        emit(strip_pair[1]);
        emit(v);
        emit(strip_pair[0]);
        emit(v);
        emit(strip_next);
        strip_pair[0] = strip_next;
        strip_pair[1] = v;
    }
    ++strip_count;
}

void web_gl_vertex2f(GLfloat x, GLfloat y)
{
    layer_vertex(x, y, 0.0f, true);
}

void web_gl_vertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    layer_vertex(x, y, z, false);
}

// Outside a block the emulation would write a normal or coordinate into a stale stream,
// so only the current value changes there, as in GL.
void web_gl_normal3f(GLfloat x, GLfloat y, GLfloat z)
{
    current_normal[0] = x;
    current_normal[1] = y;
    current_normal[2] = z;
    if (!immediate_on() && in_block) {
        glNormal3f(x, y, z);
    }
}

void web_gl_normal3fv(const GLfloat* v)
{
    web_gl_normal3f(v[0], v[1], v[2]);
}

void web_gl_tex_coord2f(GLfloat s, GLfloat t)
{
    current_tex_coord[0] = s;
    current_tex_coord[1] = t;
    if (!immediate_on() && in_block) {
        glTexCoord2f(s, t);
    }
}

void web_gl_color4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    current_colour[0] = r;
    current_colour[1] = g;
    current_colour[2] = b;
    current_colour[3] = a;
    if (!in_block || !immediate_on()) {
        glColor4f(r, g, b, a);
    }
}

void web_gl_color3f(GLfloat r, GLfloat g, GLfloat b)
{
    web_gl_color4f(r, g, b, 1.0f);
}

// ---------------------------------------------------------------------------------------
// 3. Sphere map. The emulation has no glTexGenf, its glTexGeni throws, and it ignores
// GL_TEXTURE_GEN_S/T. The bridge keeps the texgen modes and enables and, for GL_SPHERE_MAP,
// computes (s, t) per vertex from the eye-space position and normal as GL defines it:
// u = the unit vector to the vertex, r = u - 2 n (n.u), m = 2 |r + (0, 0, 1)|,
// s = r.x / m + 1/2, t = r.y / m + 1/2. Other texgen modes are not used by the show.
// ---------------------------------------------------------------------------------------

static void set_tex_gen_mode(GLenum coord, GLenum pname, GLint mode)
{
    draw_batch();
    if (pname != GL_TEXTURE_GEN_MODE) {
        return;
    }
    if (coord == GL_S) {
        tex_gen_mode_s = mode;
    } else if (coord == GL_T) {
        tex_gen_mode_t = mode;
    }
}

void web_gl_tex_genf(GLenum coord, GLenum pname, GLfloat param)
{
    set_tex_gen_mode(coord, pname, static_cast<GLint>(param));
}

void web_gl_tex_geni(GLenum coord, GLenum pname, GLint param)
{
    set_tex_gen_mode(coord, pname, param);
}

// ---------------------------------------------------------------------------------------
// 4. Lighting. The emulation's shader lights every light as a direction, normalize(position)
// .xyz, so the show's light at (0, 0, 1, 1) becomes a direction of length 0.71, and it
// normalises normals; Mesa lights a w = 1 light from its point, per vertex, and uses the
// normal as transformed (GL_NORMALIZE is off: the lattice's scaled cubes saturate). The
// bridge keeps GL_LIGHTING away from the emulation and lights each vertex on the CPU with
// GL's equation (emission + model ambient + per light ambient and diffuse, default
// attenuation, the material's alpha), sends the lit colour, and leaves the Gouraud
// interpolation to the emulation. A pre-js patch of the emulation's generated GLSL does as
// well in pixels and time (web/README.md), but depends on the exact shader text of one
// emscripten release; here the equation is C++ that the native tests hold against Mesa,
// and it shares the eye-space position and normal with the sphere map.
// ---------------------------------------------------------------------------------------

static bool set_capability(GLenum cap, bool on)
{
    if (cap == GL_LIGHTING) {
        lighting_enabled = on;
        return !light_on();
    }
    if (cap >= GL_LIGHT0 && cap < GL_LIGHT0 + COMPAT_MAX_LIGHTS) {
        lighting_state().lights[cap - GL_LIGHT0].enabled = on;
        return true;
    }
    if (cap == GL_NORMALIZE) {
        lighting_state().normalize = on;
        return !light_on();
    }
    if (cap == GL_TEXTURE_GEN_S) {
        tex_gen_s = on;
        return !sphere_map_on();
    }
    if (cap == GL_TEXTURE_GEN_T) {
        tex_gen_t = on;
        return !sphere_map_on();
    }
    return true;
}

void web_gl_enable(GLenum cap)
{
    draw_batch();
    if (set_capability(cap, true)) {
        glEnable(cap);
    }
}

void web_gl_disable(GLenum cap)
{
    draw_batch();
    if (set_capability(cap, false)) {
        glDisable(cap);
    }
}

GLboolean web_gl_is_enabled(GLenum cap)
{
    switch (cap) {
    case GL_LIGHTING:
        return lighting_enabled ? GL_TRUE : GL_FALSE;
    case GL_TEXTURE_GEN_S:
        return tex_gen_s ? GL_TRUE : GL_FALSE;
    case GL_TEXTURE_GEN_T:
        return tex_gen_t ? GL_TRUE : GL_FALSE;
    case GL_NORMALIZE:
        return lighting_state().normalize ? GL_TRUE : GL_FALSE;
    default:
        return glIsEnabled(cap);
    }
}

void web_gl_lightfv(GLenum light, GLenum pname, const GLfloat* params)
{
    draw_batch();
    if (light >= GL_LIGHT0 && light < GL_LIGHT0 + COMPAT_MAX_LIGHTS) {
        CompatLight& l = lighting_state().lights[light - GL_LIGHT0];
        if (pname == GL_AMBIENT) {
            std::memcpy(l.ambient, params, sizeof l.ambient);
        } else if (pname == GL_DIFFUSE) {
            std::memcpy(l.diffuse, params, sizeof l.diffuse);
        } else if (pname == GL_POSITION) {
            // GL stores the position in eye space, through the modelview of this moment.
            float m[16];
            read_modelview(m);
            compat_transform_point(m, params, l.position);
        }
    }
    glLightfv(light, pname, params);
}

// ---------------------------------------------------------------------------------------
// 7. Hints. WebGL knows only GL_GENERATE_MIPMAP_HINT; the emulation passes GL 1.1's
// GL_PERSPECTIVE_CORRECTION_HINT and GL_FOG_HINT on and WebGL answers GL_INVALID_ENUM, an
// error the show's start-up would leave behind. GL lets an implementation ignore any hint,
// so the bridge takes them and does nothing (WebGL interpolates with perspective and fogs
// per pixel or per vertex as it likes, whatever the hint).
// ---------------------------------------------------------------------------------------

void web_gl_hint(GLenum target, GLenum mode)
{
    draw_batch();
    if (bridge_enabled[WEB_GL_HINT] && target != GL_GENERATE_MIPMAP_HINT) {
        return;
    }
    glHint(target, mode);
}

// ---------------------------------------------------------------------------------------
// Texture formats (serves bridge 2). WebGL takes only a format name as internal format;
// the bare component counts 1-4 that GL 1.1 allows (the show's checker and render texture,
// and GLU, which passes the caller's count on) give GL_INVALID_VALUE. They are named here.
// ---------------------------------------------------------------------------------------

static GLint named_internal_format(GLint internal_format)
{
    switch (internal_format) {
    case 1:
        return GL_LUMINANCE;
    case 2:
        return GL_LUMINANCE_ALPHA;
    case 3:
        return GL_RGB;
    case 4:
        return GL_RGBA;
    default:
        return internal_format;
    }
}

static int components_of(GLenum format)
{
    switch (format) {
    case GL_LUMINANCE:
        return 1;
    case GL_LUMINANCE_ALPHA:
        return 2;
    case GL_RGB:
        return 3;
    case GL_RGBA:
        return 4;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------------------
// 5. GL_INTENSITY. WebGL has no intensity textures: the emulation fails the upload
// (GL_INVALID_VALUE) and the copy (GL_INVALID_ENUM), leaving the texture as it was. The
// bridge makes a LUMINANCE_ALPHA texture with the grey level in both channels, which
// texturing (MODULATE) and blending see exactly as an intensity texture. The copy reads
// the framebuffer back (RGBA) and uploads, since a LUMINANCE_ALPHA copy would take the
// framebuffer's own alpha.
// ---------------------------------------------------------------------------------------

void web_gl_tex_image_2d(GLenum target, GLint level, GLint internal_format, GLsizei width,
                         GLsizei height, GLint border, GLenum format, GLenum type,
                         const GLvoid* pixels)
{
    draw_batch();
    internal_format = named_internal_format(internal_format);
    const int components = components_of(format);
    if (internal_format == GL_INTENSITY && bridge_enabled[WEB_GL_INTENSITY] &&
        type == GL_UNSIGNED_BYTE && components > 0 && width > 0 && height > 0) {
        const GLvoid* la = nullptr;
        if (pixels) {
            GLint alignment = 4;
            glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
            converted.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 2);
            compat_intensity_to_luminance_alpha(static_cast<const uint8_t*>(pixels), width,
                                                height, components, alignment,
                                                converted.data());
            la = converted.data();
        }
        GLint old_alignment = 4;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &old_alignment);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(target, level, GL_LUMINANCE_ALPHA, width, height, border,
                     GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, la);
        glPixelStorei(GL_UNPACK_ALIGNMENT, old_alignment);
        return;
    }
    glTexImage2D(target, level, internal_format, width, height, border, format, type, pixels);
}

void web_gl_copy_tex_image_2d(GLenum target, GLint level, GLenum internal_format, GLint x,
                              GLint y, GLsizei width, GLsizei height, GLint border)
{
    draw_batch();
    if (!drawing) {
        return;
    }
    internal_format = static_cast<GLenum>(named_internal_format(static_cast<GLint>(internal_format)));
    if (internal_format == GL_INTENSITY && bridge_enabled[WEB_GL_INTENSITY] && width > 0 &&
        height > 0) {
        scratch.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        GLint old_alignment = 4;
        glGetIntegerv(GL_PACK_ALIGNMENT, &old_alignment);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, scratch.data());
        glPixelStorei(GL_PACK_ALIGNMENT, old_alignment);
        // The read rows are RGBA and 4-aligned whatever the unpack alignment.
        converted.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 2);
        compat_intensity_to_luminance_alpha(scratch.data(), width, height, 4, 4,
                                            converted.data());
        GLint old_unpack = 4;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &old_unpack);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(target, level, GL_LUMINANCE_ALPHA, width, height, border,
                     GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, converted.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, old_unpack);
        return;
    }
    glCopyTexImage2D(target, level, internal_format, x, y, width, height, border);
}

// ---------------------------------------------------------------------------------------
// 6. RGB read-back. WebGL 1 reads only RGBA (GL_RGB gives GL_INVALID_OPERATION and
// nothing is written). The bridge reads RGBA into its own buffer and packs the rows to
// RGB under the caller's GL_PACK_ALIGNMENT, as GL would have written them.
// ---------------------------------------------------------------------------------------

void web_gl_read_pixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                        GLenum type, GLvoid* pixels)
{
    draw_batch();
    if (format == GL_RGB && type == GL_UNSIGNED_BYTE && bridge_enabled[WEB_GL_READ_RGB] &&
        width > 0 && height > 0) {
        GLint alignment = 4;
        glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
        scratch.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, scratch.data());
        glPixelStorei(GL_PACK_ALIGNMENT, alignment);
        compat_pack_rgb(scratch.data(), width, height, alignment, static_cast<uint8_t*>(pixels));
        return;
    }
    glReadPixels(x, y, width, height, format, type, pixels);
}

// ---------------------------------------------------------------------------------------
// 2. GLU. Emscripten's GLU has only gluPerspective, gluLookAt, gluOrtho2D and
// gluProject/gluUnProject. The web build compiles Debian's own GLU 9.0.2 (mipmap.c,
// quad.c, error.c; see web/build), so mipmaps are resampled to powers of two exactly as
// the desktop's GLU does (WebGL 1 cannot sample a non-power-of-two texture that repeats)
// and the cylinder has GLU's tessellation, normals and texture coordinates. Switched off,
// a texture is uploaded as given and no cylinder is drawn: what the emulation offers.
// ---------------------------------------------------------------------------------------

GLint web_glu_build_2d_mipmaps(GLenum target, GLint components, GLint width, GLint height,
                               GLenum format, GLenum type, const void* data)
{
    draw_batch();
    if (bridge_enabled[WEB_GL_GLU]) {
        return gluBuild2DMipmaps(target, components, width, height, format, type, data);
    }
    web_gl_tex_image_2d(target, 0, components, width, height, 0, format, type, data);
    return 0;
}

void web_glu_cylinder(GLUquadric* quad, GLdouble base, GLdouble top, GLdouble height,
                      GLint slices, GLint stacks)
{
    if (bridge_enabled[WEB_GL_GLU]) {
        gluCylinder(quad, base, top, height, slices, stacks);
    }
}

}  // extern "C"
