/*
 * Starts the program by running gameMain, whose return value becomes the exit code.
 */
#include "Main.h"

int main() { return gameMain(); }
