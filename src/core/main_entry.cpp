// The process entry: hands over to vlk::main.
#include "core/main.h"

int main(int argc, char** argv) { return vlk::main(argc, argv); }
