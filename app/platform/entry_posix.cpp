/*
 * Hands control to run_program and returns its result as exit status.
 */
#include "app/startup.h"

int main() { return quillmarch::run_program(); }
