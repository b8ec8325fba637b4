// The web side of the probe: every scene drawn through the layer in the page's WebGL
// canvas, each put into the page as <pre id="probe-NAME"> holding its bytes in base64,
// with the GL error it left in <pre id="error-NAME">. The page's URL picks bridges to
// switch off (?off=light,glu) and a timing of the lit lattice (&bench=N frames).
#include "web/tests/probe_scenes.h"

#include <GL/gl.h>
#include <SDL/SDL.h>
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

EM_JS(void, probe_put, (const char* id, const char* text), {
    var pre = document.createElement('pre');
    pre.id = UTF8ToString(id);
    pre.textContent = UTF8ToString(text);
    document.body.appendChild(pre);
});

EM_JS(void, probe_put_bytes, (const char* id, const uint8_t* data, int size), {
    var bytes = HEAPU8.subarray(data, data + size);
    var text = "";
    for (var i = 0; i < bytes.length; i += 0x8000) {
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    var pre = document.createElement('pre');
    pre.id = UTF8ToString(id);
    pre.textContent = btoa(text);
    document.body.appendChild(pre);
});

static std::string url_parameter(const char* name)
{
    const std::string script = "new URLSearchParams(location.search).get('" + std::string(name) +
                               "') || ''";
    return emscripten_run_script_string(script.c_str());
}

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
        start = end + 1;
    }
}

int main()
{
    switch_off_bridges(url_parameter("off"));
    SDL_Init(SDL_INIT_VIDEO);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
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
        std::snprintf(error, sizeof error, "0x%x", glGetError());
        probe_put((std::string("error-") + scene.name).c_str(), error);
    }
    // Draw cost of the lit lattice (24,000 vertices), each frame read back to wait for it.
    const int bench_frames = std::atoi(url_parameter("bench").c_str());
    if (bench_frames > 0) {
        const ProbeScene* light = probe_scenes;
        while (std::strcmp(light->name, "light") != 0) {
            ++light;
        }
        std::vector<uint8_t> bytes;
        light->draw(bytes);
        const double start = emscripten_get_now();
        for (int i = 0; i < bench_frames; ++i) {
            light->draw(bytes);
        }
        char ms[32];
        std::snprintf(ms, sizeof ms, "%.1f", (emscripten_get_now() - start) / bench_frames);
        probe_put("probe-bench", ms);
    }
    probe_put("probe-done", "done");
    return 0;
}
