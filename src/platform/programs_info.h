// The answers of both programs to --help and --version: printed at once, before any file
// or the terminal is touched.
#pragma once

// Returns true when the command line asked for --help or --version, after printing the
// answer to standard output; `program` is "tomosu" or "tomosovl".
bool AnswerInfoOption(int argc, char** argv, const char* program);
