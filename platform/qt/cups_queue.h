// What CUPS itself tells of a print queue and of the last job handed to it, beyond what Qt's
// printer information carries.
#pragma once

#include <string>

// False when the queue is set to reject jobs (cupsreject); true when it takes them, and when CUPS
// does not say.
bool CupsQueueAcceptsJobs(const std::string& name);

// True when the queue is paused (cupsdisable): it keeps the jobs it takes until it is resumed.
bool CupsQueuePaused(const std::string& name);

// Why the last request this thread made to CUPS failed, or empty when it succeeded. Qt's CUPS
// print support submits a document through the same library when its painter ends, so right after
// that this is the outcome of handing the job to cupsd.
std::string CupsLastFailure();
