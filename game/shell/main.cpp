/*
 * Drops the program name and passes on the other arguments.
 */
#include "game/shell/game_program.h"

int main(int argc, char** argv) { return RunGameProgram({argv + 1, argv + argc}); }
