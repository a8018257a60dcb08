// The command ids that a dialog's standard buttons send, which are also the answers of message
// boxes. Plain definitions only, because the resource compiler reads this header as well.
#pragma once

#define IDOK 1
#define IDCANCEL 2
#define IDYES 6
#define IDNO 7
