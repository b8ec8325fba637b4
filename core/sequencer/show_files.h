// The files the show reads from its working folder, in the order they are loaded.
// The content generator writes exactly these.
#pragma once

constexpr const char* MUSIC_FILE_NAME = "Brem4-192.mp3";

constexpr int SHOW_PICTURE_COUNT = 29;

// Pictures in load order: loading screen, base textures, pictures, filters, greets.
constexpr const char* SHOW_PICTURE_FILES[SHOW_PICTURE_COUNT] = {
    "data/load.jpg",
    "data/default.jpg",
    "data/intro/land.jpg",
    "data/landskap.jpg",
    "data/intro/thing4.jpg",
    "data/intro/thing4b.jpg",
    "data/intro/qorvel.jpg",
    "data/intro/zeziv.jpg",
    "data/intro/qorvel_mask.jpg",
    "data/intro/zolt_mask.jpg",
    "data/intro/zolt.jpg",
    "data/pilu/demobilde1.jpg",
    "data/textures/splines.jpg",
    "data/pilu/demobilde5.jpg",
    "data/lightpic.jpg",
    "data/gs5.jpg",
    "data/credits.jpg",
    "data/intro/filter0.jpg",
    "data/intro/eyes-1.jpg",
    // Greets, first to tenth: greetings to the kinds of people who keep the scene going.
    "data/greets/coders.jpg",
    "data/greets/musicians.jpg",
    "data/greets/pixel_artists.jpg",
    "data/greets/organisers.jpg",
    "data/greets/archivists.jpg",
    "data/greets/sysops.jpg",
    "data/greets/swappers.jpg",
    "data/greets/visitors.jpg",
    "data/greets/emulator_authors.jpg",
    "data/greets/viewers.jpg",
};
