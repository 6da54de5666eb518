// Prints the generator's files, one a line. The build compiles this with files.cpp when it
// configures, so it knows every output of mkassets before mkassets itself is built.
#include <cstdio>

#include "tools/mkassets/files.h"

int main()
{
    for (const std::string& file : Assets::GeneratedFiles())
        std::puts(file.c_str());
    return 0;
}
