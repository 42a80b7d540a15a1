// The program's main routine: arguments in, exit status out.
#pragma once

namespace vlk {

// Parses the command line and the configuration file, runs the mode, and returns the
// exit status (0, 1 or 2).
int main(int argc, char** argv);

}  // namespace vlk
