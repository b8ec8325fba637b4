// Entry point of qorvel-demo; everything else lives in the linked modules.
#include "program/program.h"

int main(int argc, char** argv)
{
    return demo_main(argc, argv);
}
