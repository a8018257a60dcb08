// The command ids that a dialog's standard buttons send. Plain definitions only, because the
// resource compiler reads this header as well.
#pragma once

#define IDOK 1
