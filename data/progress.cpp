#include "data/progress.h"

#include "platform/calllog.h"

void ResetProgressRecord() {
    // Not yet built: the defaults of the progress record.
    plat::LogCall("ResetProgressRecord");
}
