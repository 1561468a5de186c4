// The one table of print hooks of the run.

#include "core/PrintSource.h"

TPrintHooks& PrintHooks() {
    static TPrintHooks hooks;
    return hooks;
}
