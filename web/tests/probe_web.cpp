// The web side of the probe: every scene drawn through the layer in the page's WebGL
// canvas, each put into the page as <pre id="probe-NAME"> holding its bytes in base64,
// with the GL error it left in <pre id="error-NAME">. The page's URL picks bridges to
// switch off (?off=light,glu), a timing of the lit lattice (&bench=N frames), and a list of
// the show's other GL calls with the errors the emulation gives them (&extras=1).
#include "web/tests/probe_scenes.h"

#include <GL/gl.h>
#include <SDL/SDL.h>
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Appends a new <pre> with the given id and text to the page body; each call adds an element, so a
// repeated id gives two.
EM_JS(void, probe_put, (const char* id, const char* text), {
    var pre = document.createElement('pre');
    pre.id = UTF8ToString(id);
    pre.textContent = UTF8ToString(text);
    document.body.appendChild(pre);
});

// Hands a byte range of the module's memory to the page as base64: HEAPU8 is viewed in place, each
// byte becomes one character of a binary string, and btoa encodes that string.
EM_JS(void, probe_put_bytes, (const char* id, const uint8_t* data, int size), {
    var bytes = HEAPU8.subarray(data, data + size);
    var text = "";
    for (var i = 0; i < bytes.length; i += 0x8000) {
        // Chunks of 0x8000 bytes keep the argument count passed through apply bounded, which a
        // whole 320x240x3 frame of 230,400 bytes would not.
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    var pre = document.createElement('pre');
    pre.id = UTF8ToString(id);
    pre.textContent = btoa(text);
    document.body.appendChild(pre);
});

// The error the call left, after clearing any before it.
#define TRY_RAW(report, label, call)                       \
    do {                                                   \
        while ((glGetError)() != GL_NO_ERROR) {            \
        }                                                  \
        call;                                              \
        char line_[160];                                   \
        std::snprintf(line_, sizeof line_, "%-58s 0x%x\n", label, (glGetError)()); \
        report += line_;                                   \
    } while (0)

// The rest of what the show calls, straight to the emulation (the parentheses keep the
// layer out), each with the GL error it leaves: what the layer does not bridge.
static void probe_extras()
{
    // One line per TRY_RAW: the label padded to 58 columns, then the error in hex.
    std::string report;
    // Zeroed sources sized to the uploads below: rgb for the 2x2 RGB image, grey for the 4x4
    // one-byte images and also the 2x2 RGBA one, which needs the same 16 bytes.
    static const unsigned char rgb[2 * 2 * 3] = {};
    static const unsigned char grey[4 * 4] = {};
    static unsigned char read[64 * 64 * 4];
    // A texture of its own is bound so the parameter, upload and copy calls have an object to act
    // on; it is deleted once they are done.
    GLuint texture = 0;
    (glGenTextures)(1, &texture);
    (glBindTexture)(GL_TEXTURE_2D, texture);
    TRY_RAW(report, "glShadeModel(GL_SMOOTH)", (glShadeModel)(GL_SMOOTH));
    TRY_RAW(report, "glClearDepth(1.0)", (glClearDepth)(1.0));
    TRY_RAW(report, "glDepthFunc(GL_LEQUAL)", (glDepthFunc)(GL_LEQUAL));
    TRY_RAW(report, "glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST)",
            (glHint)(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST));
    TRY_RAW(report, "glHint(GL_FOG_HINT, GL_DONT_CARE)", (glHint)(GL_FOG_HINT, GL_DONT_CARE));
    TRY_RAW(report, "glFogi(GL_FOG_MODE, GL_LINEAR)", (glFogi)(GL_FOG_MODE, GL_LINEAR));
    TRY_RAW(report, "glFogf(GL_FOG_DENSITY, 0.35)", (glFogf)(GL_FOG_DENSITY, 0.35f));
    TRY_RAW(report, "glPointSize(2)", (glPointSize)(2.0f));
    TRY_RAW(report, "glTexParameterf(GL_TEXTURE_WRAP_S, GL_REPEAT)",
            (glTexParameterf)(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT));
    TRY_RAW(report, "glTexImage2D(internal 3, GL_RGB)",
            (glTexImage2D)(GL_TEXTURE_2D, 0, 3, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb));
    TRY_RAW(report, "glTexImage2D(internal 1, GL_LUMINANCE)",
            (glTexImage2D)(GL_TEXTURE_2D, 0, 1, 4, 4, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, grey));
    TRY_RAW(report, "glTexImage2D(internal 4, GL_RGBA)",
            (glTexImage2D)(GL_TEXTURE_2D, 0, 4, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, grey));
    TRY_RAW(report, "glTexImage2D(GL_ALPHA, GL_ALPHA)",
            (glTexImage2D)(GL_TEXTURE_2D, 0, GL_ALPHA, 4, 4, 0, GL_ALPHA, GL_UNSIGNED_BYTE, grey));
    TRY_RAW(report, "glTexImage2D(GL_INTENSITY, GL_LUMINANCE)",
            (glTexImage2D)(GL_TEXTURE_2D, 0, GL_INTENSITY, 4, 4, 0, GL_LUMINANCE,
                           GL_UNSIGNED_BYTE, grey));
    TRY_RAW(report, "glCopyTexImage2D(GL_INTENSITY)",
            (glCopyTexImage2D)(GL_TEXTURE_2D, 0, GL_INTENSITY, 0, 0, 64, 64, 0));
    TRY_RAW(report, "glCopyTexImage2D(GL_LUMINANCE)",
            (glCopyTexImage2D)(GL_TEXTURE_2D, 0, GL_LUMINANCE, 0, 0, 64, 64, 0));
    TRY_RAW(report, "glCopyTexImage2D(GL_RGB)",
            (glCopyTexImage2D)(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, 64, 64, 0));
    TRY_RAW(report, "glReadPixels(GL_RGB)",
            (glReadPixels)(0, 0, 8, 8, GL_RGB, GL_UNSIGNED_BYTE, read));
    TRY_RAW(report, "glEnable(GL_TEXTURE_GEN_S)", (glEnable)(GL_TEXTURE_GEN_S));
    TRY_RAW(report, "glDisable(GL_TEXTURE_GEN_S)", (glDisable)(GL_TEXTURE_GEN_S));
    // GL keeps 32 modelview and 2 projection entries; Mesa fails a push beyond them.
    TRY_RAW(report, "glPushMatrix x40 (modelview; GL: overflow 0x503)",
            for (int i = 0; i < 40; ++i) { (glPushMatrix)(); });
    // Forty pops bring the modelview stack back to its base whichever of the pushes took, since a
    // stack never pops below its one entry.
    TRY_RAW(report, "glPopMatrix x40", for (int i = 0; i < 40; ++i) { (glPopMatrix)(); });
    (glMatrixMode)(GL_PROJECTION);
    // Three pushes pass the projection stack's two entries; the pops after them are not reported.
    TRY_RAW(report, "glPushMatrix x3 (projection; GL: overflow 0x503)",
            for (int i = 0; i < 3; ++i) { (glPushMatrix)(); });
    for (int i = 0; i < 3; ++i) {
        (glPopMatrix)();
    }
    (glMatrixMode)(GL_MODELVIEW);
    (glDeleteTextures)(1, &texture);
    GLint max_size = 0;
    (glGetIntegerv)(GL_MAX_TEXTURE_SIZE, &max_size);
    // glGetString can return null, which the report shows as an empty version string.
    const char* version = reinterpret_cast<const char*>((glGetString)(GL_VERSION));
    report += "GL_MAX_TEXTURE_SIZE " + std::to_string(max_size) + ", GL_VERSION \"" +
              (version ? version : "") + "\"\n";
    probe_put("probe-extras", report.c_str());
}

// URLSearchParams gives null for an absent name and the || turns it into an empty string, so
// absent and empty parameters look alike; the result is copied into the returned string.
static std::string url_parameter(const char* name)
{
    const std::string script = "new URLSearchParams(location.search).get('" + std::string(name) +
                               "') || ''";
    return emscripten_run_script_string(script.c_str());
}

// Splits a comma list and switches each named bridge off, e.g. "light,glu" gives "light" then
// "glu"; an empty list does nothing, and an unknown name is reported on stderr and skipped.
static void switch_off_bridges(const std::string& list)
{
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) {
            end = list.size();
        }
        const std::string name = list.substr(start, end - start);
        const int bridge = web_gl_bridge_by_name(name.c_str());
        if (bridge < 0) {
            std::fprintf(stderr, "web: no bridge called %s\n", name.c_str());
        } else {
            web_gl_set_bridge(bridge, 0);
        }
        // Steps over the comma; after the last name end equals the list's size, so start passes it
        // and the loop stops.
        start = end + 1;
    }
}

int main()
{
    // Bridges are switched off before SDL and probe_init, so context setup and every scene already
    // run without them.
    switch_off_bridges(url_parameter("off"));
    SDL_Init(SDL_INIT_VIDEO);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    // Without a GL context no scene can draw, so the page gets only probe-failed.
    if (!SDL_SetVideoMode(PROBE_WIDTH, PROBE_HEIGHT, 32, SDL_OPENGL)) {
        probe_put("probe-failed", "no WebGL context");
        return 1;
    }
    probe_init();
    for (const ProbeScene& scene : probe_scenes) {
        std::vector<uint8_t> bytes;
        scene.draw(bytes);
        const std::string id = std::string("probe-") + scene.name;
        probe_put_bytes(id.c_str(), bytes.data(), static_cast<int>(bytes.size()));
        char error[16];
        // The error is read after the bytes are put, with no GL call between, so it is the one the
        // scene left.
        std::snprintf(error, sizeof error, "0x%x", glGetError());
        probe_put((std::string("error-") + scene.name).c_str(), error);
    }
    // Draw cost of the lit lattice (24,000 vertices), each frame read back to wait for it.
    const int bench_frames = std::atoi(url_parameter("bench").c_str());
    // atoi gives 0 for an absent or non-numeric value, which skips the timing.
    if (bench_frames > 0) {
        const ProbeScene* light = probe_scenes;
        while (std::strcmp(light->name, "light") != 0) {
            ++light;
        }
        std::vector<uint8_t> bytes;
        // One untimed draw before the clock starts, so only the repeated frames are timed.
        light->draw(bytes);
        const double start = emscripten_get_now();
        for (int i = 0; i < bench_frames; ++i) {
            light->draw(bytes);
        }
        char ms[32];
        // The mean per frame in milliseconds, as emscripten_get_now counts them; e.g. 200 frames
        // over 1500 ms gives "7.5".
        std::snprintf(ms, sizeof ms, "%.1f", (emscripten_get_now() - start) / bench_frames);
        probe_put("probe-bench", ms);
    }
    if (!url_parameter("extras").empty()) {
        probe_extras();
    }
    // Put last, after the scenes and any bench or extras, so its presence marks that all output is
    // in the page.
    probe_put("probe-done", "done");
    return 0;
}
