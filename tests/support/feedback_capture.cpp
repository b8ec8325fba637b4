#include "tests/support/feedback_capture.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <sstream>

std::vector<FeedbackPolygon> parse_feedback(const std::vector<float>& buffer, int used)
{
    std::vector<FeedbackPolygon> polygons;
    if (used < 0) {
        ADD_FAILURE() << "feedback buffer overflow";
        return polygons;
    }
    size_t i = 0;
    const size_t end = static_cast<size_t>(used);
    const auto read_vertex = [&](FeedbackPolygon& polygon) {
        FeedbackVertex v{};
        float* f = &v.x;
        for (int k = 0; k < 11; ++k) {
            f[k] = buffer[i++];
        }
        polygon.push_back(v);
    };
    while (i < end) {
        const int token = static_cast<int>(buffer[i++]);
        FeedbackPolygon polygon;
        if (token == GL_POLYGON_TOKEN) {
            const int n = static_cast<int>(buffer[i++]);
            for (int k = 0; k < n; ++k) {
                read_vertex(polygon);
            }
        } else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN ||
                   token == GL_DRAW_PIXEL_TOKEN || token == GL_COPY_PIXEL_TOKEN) {
            read_vertex(polygon);
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            read_vertex(polygon);
            read_vertex(polygon);
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            ++i;
            continue;
        } else {
            ADD_FAILURE() << "unknown feedback token " << token;
            break;
        }
        polygons.push_back(polygon);
    }
    return polygons;
}

float float_below(double bound)
{
    float f = static_cast<float>(bound);
    while (static_cast<double>(f) >= bound) {
        f = std::nextafter(f, -1.0e30f);
    }
    return f;
}

float float_above(double bound)
{
    float f = static_cast<float>(bound);
    while (static_cast<double>(f) <= bound) {
        f = std::nextafter(f, 1.0e30f);
    }
    return f;
}

std::vector<int> rand_sequence(int count)
{
    std::vector<int> values;
    uint32_t state = 1;
    for (int n = 0; n < count; ++n) {
        state = state * 214013u + 2531011u;
        values.push_back(static_cast<int>((state >> 16) & 0x7FFFu));
    }
    return values;
}

Mat4 to_mat4(const std::array<float, 16>& m)
{
    Mat4 r{};
    for (int k = 0; k < 16; ++k) {
        r[static_cast<size_t>(k)] = m[static_cast<size_t>(k)];
    }
    return r;
}

Mat4 mat_mul(const Mat4& a, const Mat4& b)
{
    Mat4 r{};
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                sum += a[static_cast<size_t>(k * 4 + row)] * b[static_cast<size_t>(col * 4 + k)];
            }
            r[static_cast<size_t>(col * 4 + row)] = sum;
        }
    }
    return r;
}

Mat4 translation(double x, double y, double z)
{
    Mat4 r{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    return r;
}

std::array<double, 3> to_window(const Mat4& mv, double x, double y, double z)
{
    std::array<float, 16> pf{};
    glGetFloatv(GL_PROJECTION_MATRIX, pf.data());
    GLint vp[4] = {};
    glGetIntegerv(GL_VIEWPORT, vp);
    GLfloat range[2] = {};
    glGetFloatv(GL_DEPTH_RANGE, range);
    const Mat4 m = mat_mul(to_mat4(pf), mv);
    double c[4] = {};
    const double in[4] = {x, y, z, 1.0};
    for (int row = 0; row < 4; ++row) {
        for (int k = 0; k < 4; ++k) {
            c[row] += m[static_cast<size_t>(k * 4 + row)] * in[k];
        }
    }
    const double nx = c[0] / c[3], ny = c[1] / c[3], nz = c[2] / c[3];
    return {vp[0] + (nx + 1.0) * 0.5 * vp[2], vp[1] + (ny + 1.0) * 0.5 * vp[3],
            range[0] + (nz + 1.0) * 0.5 * (range[1] - range[0])};
}

void set_axis_lights(float sign)
{
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glDisable(GL_COLOR_MATERIAL);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
    for (int k = 0; k < 8; ++k) {
        glDisable(static_cast<GLenum>(GL_LIGHT0 + k));
    }
    for (int axis = 0; axis < 3; ++axis) {
        const GLenum light = static_cast<GLenum>(GL_LIGHT0 + axis);
        float colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        float direction[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        colour[axis] = 1.0f;
        direction[axis] = sign;
        glLightfv(light, GL_AMBIENT, black);
        glLightfv(light, GL_DIFFUSE, colour);
        glLightfv(light, GL_SPECULAR, black);
        glLightfv(light, GL_POSITION, direction);
        glEnable(light);
    }
    glPopMatrix();
    glEnable(GL_NORMALIZE);
    glEnable(GL_LIGHTING);
}

void clear_axis_lights()
{
    for (int axis = 0; axis < 3; ++axis) {
        glDisable(static_cast<GLenum>(GL_LIGHT0 + axis));
    }
    glDisable(GL_NORMALIZE);
    glDisable(GL_LIGHTING);
}

void set_wide_projection()
{
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1000.0, 1000.0, -750.0, 750.0, -1000.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

std::string vertex_mismatch(const FeedbackVertex& v, const Mat4& mv, double x, double y,
                            double z, double s, double t)
{
    const std::array<double, 3> w = to_window(mv, x, y, z);
    const bool place = std::fabs(v.x - w[0]) < 0.01 && std::fabs(v.y - w[1]) < 0.01 &&
                       std::fabs(v.z - w[2]) < 1e-5;
    const bool coord = std::fabs(v.s - s) < 1e-5 && std::fabs(v.t - t) < 1e-5;
    if (place && coord) {
        return "";
    }
    std::ostringstream out;
    out << "object (" << x << ", " << y << ", " << z << ") tex (" << s << ", " << t
        << ") expected window (" << w[0] << ", " << w[1] << ", " << w[2] << "), got ("
        << v.x << ", " << v.y << ", " << v.z << ") tex (" << v.s << ", " << v.t << ")";
    return out.str();
}
