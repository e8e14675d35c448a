/*
 * Entry point: passes the arguments to RunZurAruza and returns its result.
 */
#include "viewer/gui/p_zur_aruza.h"

int main(int argc, char** argv) { return trevolan::viewer::RunZurAruza(argc, argv); }
