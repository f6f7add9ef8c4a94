#include "tests/pim/make_fifo.h"

bool makeFifo(const std::filesystem::path&)
{
    return false;
}
