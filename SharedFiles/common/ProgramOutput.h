#pragma once

// Running a program for what it prints. The program gets its arguments as a vector, never
// through a shell; its standard error is discarded.

#include <chrono>
#include <string>
#include <vector>

// Runs the program (a path, or a name looked up on PATH) and collects its standard output.
// True when it ran and exited with status 0 within the time limit; a program that is still
// running at the limit is killed and the result is false. output holds what was read.
bool ReadProgramOutput(const std::string& program, const std::vector<std::string>& arguments, std::string& output,
                       std::chrono::milliseconds limit);
