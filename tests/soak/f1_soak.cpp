// F1 soak: opens the show's window, then toggles fullscreen COUNT times through the real
// loop (key events pushed like a viewer's presses), and after every tenth toggle prints what
// is alive: GL textures in the current context, GLU quadrics, open music streams and the
// resident memory. Ends with status 1 when any of them grows past its bound.
// Usage: qorvel_f1_soak COUNT windowed|fullscreen   (run from the show folder, under X)
#include "core/clock.h"
#include "desktop/window.h"
#include "tests/support/loop_driver.h"

#include <GL/glu.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

// Counted on their way to GLU and the mixer (the link wraps them).
static long quadrics_alive = 0;
static long music_alive = 0;

extern "C" {
GLUquadric* __real_gluNewQuadric();
void __real_gluDeleteQuadric(GLUquadric* q);
Mix_Music* __real_Mix_LoadMUS_RW(SDL_RWops* src, int freesrc);
Mix_Music* __real_Mix_LoadMUSType_RW(SDL_RWops* src, Mix_MusicType type, int freesrc);
void __real_Mix_FreeMusic(Mix_Music* music);

GLUquadric* __wrap_gluNewQuadric()
{
    GLUquadric* q = __real_gluNewQuadric();
    quadrics_alive += q != nullptr;
    return q;
}
void __wrap_gluDeleteQuadric(GLUquadric* q)
{
    quadrics_alive -= q != nullptr;
    __real_gluDeleteQuadric(q);
}
Mix_Music* __wrap_Mix_LoadMUS_RW(SDL_RWops* src, int freesrc)
{
    Mix_Music* m = __real_Mix_LoadMUS_RW(src, freesrc);
    music_alive += m != nullptr;
    return m;
}
Mix_Music* __wrap_Mix_LoadMUSType_RW(SDL_RWops* src, Mix_MusicType type, int freesrc)
{
    Mix_Music* m = __real_Mix_LoadMUSType_RW(src, type, freesrc);
    music_alive += m != nullptr;
    return m;
}
void __wrap_Mix_FreeMusic(Mix_Music* music)
{
    music_alive -= music != nullptr;
    __real_Mix_FreeMusic(music);
}
}

// Texture names handed out in the current context; the show uses about thirty.
static int textures_alive()
{
    int alive = 0;
    for (GLuint name = 1; name <= 4096; ++name) {
        alive += glIsTexture(name) ? 1 : 0;
    }
    return alive;
}

static long resident_kib()
{
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

static void push_key(Uint32 type, SDL_Keycode key)
{
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
}

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 100;
    fullscreen = !(argc > 2 && std::strcmp(argv[2], "windowed") == 0);
    // 10 ms of show per frame: the soak never reaches the show's end.
    fixed_step_rate = 100;
    fixed_step_ticks = 1;
    if (!open_window(window_title, 640, 480, 32, fullscreen)) {
        std::fprintf(stderr, "f1_soak: the first window did not open\n");
        return 2;
    }
    start_demo_clock();

    const auto report = [](int toggles) {
        std::printf("f1_soak: toggles %3d  fullscreen %d  textures %d  quadrics %ld  music %ld  "
                    "resident %ld KiB  demo_time %.2f\n",
                    toggles, fullscreen ? 1 : 0, textures_alive(), quadrics_alive, music_alive,
                    resident_kib(), static_cast<double>(demo_time));
        std::fflush(stdout);
    };
    report(0);
    const int textures_first = textures_alive();
    long resident_after_warmup = 0;
    int worst_textures = textures_first;
    long worst_quadrics = quadrics_alive;
    long worst_music = music_alive;
    for (int toggle = 1; toggle <= count; ++toggle) {
        for (int frame = 0; frame < 3; ++frame) {
            if (!run_frame_pass()) {
                std::fprintf(stderr, "f1_soak: the loop ended at toggle %d\n", toggle);
                return 2;
            }
        }
        push_key(SDL_KEYDOWN, SDLK_F1);
        if (!run_frame_pass() || main_window == nullptr) {
            std::fprintf(stderr, "f1_soak: the window was lost at toggle %d\n", toggle);
            return 2;
        }
        push_key(SDL_KEYUP, SDLK_F1);
        const int textures = textures_alive();
        worst_textures = textures > worst_textures ? textures : worst_textures;
        worst_quadrics = quadrics_alive > worst_quadrics ? quadrics_alive : worst_quadrics;
        worst_music = music_alive > worst_music ? music_alive : worst_music;
        if (toggle == 10 || (count < 10 && toggle == 1)) {
            resident_after_warmup = resident_kib();
        }
        if (toggle % 10 == 0 || toggle == count) {
            report(toggle);
        }
    }
    const long growth = resident_kib() - resident_after_warmup;
    std::printf("f1_soak: %d toggles; textures at most %d (first window %d), quadrics at most %ld, "
                "music streams at most %ld, resident growth after warm-up %ld KiB\n",
                count, worst_textures, textures_first, worst_quadrics, worst_music, growth);
    // Bounds: the same textures as the first window, one quadric, one stream, and resident
    // memory within 32 MiB of what it was after the first ten toggles (caches warm).
    const long RESIDENT_GROWTH_LIMIT_KIB = 32 * 1024;
    bool ok = worst_textures <= textures_first && worst_quadrics <= 1 && worst_music <= 1 &&
              growth <= RESIDENT_GROWTH_LIMIT_KIB;
    int exit_code = 0;
    key_down[VK_ESCAPE] = true;
    run_loop_pass(&exit_code);
    close_window();
    std::printf("f1_soak: %s\n", ok ? "within bounds" : "GREW PAST A BOUND");
    return ok ? 0 : 1;
}
