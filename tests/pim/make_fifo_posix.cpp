#include "tests/pim/make_fifo.h"

#include <sys/stat.h>

bool makeFifo(const std::filesystem::path& path)
{
    return ::mkfifo(path.c_str(), 0600) == 0;
}
