#include "desktop/core/start/run.h"

int main(int argc, char** argv) { return desktop::run(argc, argv); }
