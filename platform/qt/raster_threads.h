// Qt's raster engine splits large fills, image conversions and smooth scaling among the threads of
// the global thread pool and waits for every piece. A piece given to a thread that could not be
// started (its stack does not fit under an address-space limit once a large picture is open) is
// never run, and the wait never ends: the window stops painting and the program answering.
#pragma once

// Starts the pool's threads while the process is small and keeps them for its life, so that drawing
// never waits for a thread that has yet to be started. Called once the application object exists.
void KeepRasterThreads();
