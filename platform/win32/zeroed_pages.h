// Zero-filled memory straight from the kernel, for pictures: a page costs nothing until it is first
// touched, and large blocks ask for huge pages, so that filling them takes a fraction of the faults.
#pragma once

#include <cstddef>

// NULL when the system refuses the mapping.
void* MapZeroedPages(std::size_t bytes);
void UnmapZeroedPages(void* address, std::size_t bytes);
