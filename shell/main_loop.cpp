#include "shell/clock.h"

int demo_main(int, char**) { return 0; }
