// Zero-filled memory straight from the kernel, for pictures: a page costs nothing until it is first
// touched.
#pragma once

#include <cstddef>

namespace pixmora {

// Whether blocks of 4 MiB and more ask for transparent huge pages. Huge pages make the first touch
// of a block several times faster where the kernel has them at hand, freed moments ago (a loop that
// runs one picture after another), and several times slower where it must bring fresh ones (a
// program that allocates after a pause, as the viewer and pixmora-cli do as users run them: both
// choose Never). docs/performance.md has the figures.
enum class HugePages { ForLargeBlocks, Never };

// For the blocks mapped from now on; ForLargeBlocks until set.
void SetHugePages(HugePages choice);

// NULL when the system refuses the mapping.
void* MapZeroedPages(std::size_t bytes);
void UnmapZeroedPages(void* address, std::size_t bytes);

} // namespace pixmora
