// The radial zoom blur: the 128x128 lower-left corner of the frame is copied into one
// texture, then drawn back over the whole window in passes that are each magnified a
// little more about the centre and a little fainter, added on with blending.
#include "core/compositing/radial_blur.h"

#include "core/compositing/overlay.h"
#include "core/quad_triangles.h"
#include "core/show_view.h"
#include "core/skim.h"

GLuint render_texture = 0;

// The internal format of the last copy a skimmed frame left out; 0 when none is waiting.
static GLenum skipped_copy_format = 0;

namespace {

// The blank image of a new render texture; it is replaced before it is ever shown.
const unsigned char BLANK_IMAGE[RENDER_TEXTURE_SIZE * RENDER_TEXTURE_SIZE * 4] = {};

}  // namespace

static void fill_blank()
{
    glTexImage2D(GL_TEXTURE_2D, 0, 4, RENDER_TEXTURE_SIZE, RENDER_TEXTURE_SIZE, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, BLANK_IMAGE);
}

GLuint create_blank_texture()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    fill_blank();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return name;
}

void create_render_texture()
{
    render_texture = create_blank_texture();
}

void blank_render_texture()
{
    glBindTexture(GL_TEXTURE_2D, render_texture);
    fill_blank();
    skipped_copy_format = 0;
}

static void copy_corner(GLenum format)
{
    glCopyTexImage2D(GL_TEXTURE_2D, 0, format, show_view.x, show_view.y, RENDER_TEXTURE_SIZE,
                     RENDER_TEXTURE_SIZE, 0);
}

// The clear means that whatever should show must be drawn after this. A skimmed frame leaves
// the copy out: the driver would finish the frame's drawing for it, and no frame shows a copy
// it did not make itself.
void copy_to_render_texture(int width, int height, GLenum format)
{
    glBindTexture(GL_TEXTURE_2D, render_texture);
    if (skimming) {
        skipped_copy_format = format;
    } else {
        copy_corner(format);
        skipped_copy_format = 0;
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    set_show_viewport(width, height);
}

// Pass k shows the square [o, 1 - o] of the copy, o = k * step, stretched over the window.
void draw_radial_blur(int passes, float step, int width, int height)
{
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, render_texture);
    begin_ortho(width, height);

    const float fade = passes > 0 ? 0.2f / static_cast<float>(passes) : 0.0f;
    float alpha = 0.2f;
    float offset = 0.0f;
    glBegin(GL_TRIANGLES);
    for (int k = 0; k < passes; ++k) {
        glColor4f(1.0f, 1.0f, 1.0f, alpha);
        // The copy's bottom row is the bottom of the frame, so t runs upward here.
        const QuadCorner pass[4] = {{offset, 1.0f - offset, 0.0f, 0.0f, 0.0f},
                                    {offset, offset, 0.0f, h, 0.0f},
                                    {1.0f - offset, offset, w, h, 0.0f},
                                    {1.0f - offset, 1.0f - offset, w, 0.0f, 0.0f}};
        quad_triangles(pass);
        offset += step;
        alpha -= fade;
    }
    glEnd();

    end_ortho();
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void settle_render_texture()
{
    if (skipped_copy_format == 0) {
        return;
    }
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, render_texture);
    copy_corner(skipped_copy_format);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    skipped_copy_format = 0;
}

// The name is cleared so that a second call cannot delete a name handed out since.
void delete_render_texture()
{
    glDeleteTextures(1, &render_texture);
    render_texture = 0;
}
