// Broken invariants: a state the program's own code never makes. Such a
// state is not an expected failure to handle (a missing file, a bad value)
// but a fault of the program; going on would act on garbage (a row that is
// not there, an iterator past the end). The check is on in every build: it
// says where and ends the program.
#pragma once

[[noreturn]] void invariantBroken(const char* condition, const char* file, int line);

#define MIROVEL_CHECK(condition) ((condition) ? static_cast<void>(0) : invariantBroken(#condition, __FILE__, __LINE__))
