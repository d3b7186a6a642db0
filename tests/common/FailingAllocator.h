#pragma once
// Allocation failure on demand, for tests. Linking FailingAllocator.cpp into a
// test program replaces the global operator new and delete of the whole
// process (a plug-in library loaded into it included) with ones that can be
// told to fail one allocation.

#include <cstddef>

namespace failalloc {

// The allocation after the next `skip` ones fails (operator new throws
// std::bad_alloc, the nothrow forms give null); later ones succeed again.
void FailAfter(std::size_t skip);
// Stops a failure that has not happened yet.
void Disarm();
// True when the armed failure happened (cleared by FailAfter).
bool Failed();

} // namespace failalloc
