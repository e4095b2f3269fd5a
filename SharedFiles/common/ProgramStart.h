#pragma once

// Starting programs. A program gets its arguments as a vector, never through a shell, so no
// argument is ever split, expanded or interpreted on the way.

#include <string>
#include <sys/types.h>
#include <vector>

// Starts the program (a path, or a name looked up on PATH) with the arguments. True once the
// program runs; false with errno set when it cannot be started (SpawnErrorText gives the
// text). With process given, the caller receives the child's id and must wait for it;
// without, the child is reaped in the background.
bool StartProgram(const std::string& program, const std::vector<std::string>& arguments, pid_t* process = nullptr);
