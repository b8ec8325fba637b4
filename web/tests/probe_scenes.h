// The probe's scenes: fixed pictures for each web GL bridge and a few whole cues, drawn by
// the show's own effect and compositing code where the show has it, so that the same source
// runs on Mesa (the desktop reference, probe_native.cpp) and in a browser through the layer
// (probe_web.cpp).
#pragma once
#include <cstdint>
#include <vector>

constexpr int PROBE_WIDTH = 320;   // pixels
constexpr int PROBE_HEIGHT = 240;  // pixels

// Draws the scene into a cleared 320x240 frame and fills out with what is compared: the
// frame as RGB rows, bottom row first, or for read-back scenes the caller-visible buffer.
struct ProbeScene {
    const char* name;
    const char* bridge;  // the layer bridge the scene needs (web_gl_bridge_names), or "" for none
    void (*draw)(std::vector<uint8_t>& out);
};

constexpr int PROBE_SCENE_COUNT = 11;
extern const ProbeScene probe_scenes[PROBE_SCENE_COUNT];

// Once per context, before the first scene: textures, the quadric, the render texture.
void probe_init();
