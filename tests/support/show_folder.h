// A working folder for tests that run the show's set-up: a fresh folder under /tmp that
// becomes the current directory, optionally with the 29 pictures (each a flat colour of
// its own) and a short soundtrack. The folder is removed when the process exits.
#pragma once
#include <array>
#include <string>

// Creates the folder, makes it the working directory and returns its path.
std::string enter_new_show_folder();

// The flat colour written for picture i of SHOW_PICTURE_FILES.
std::array<unsigned char, 3> show_picture_colour(int i);

// Writes every file of SHOW_PICTURE_FILES under the working directory, 16x16 pixels.
void write_show_pictures();

// Writes MUSIC_FILE_NAME: a quiet tone of the given length, as MP3.
void write_show_music(double seconds);
