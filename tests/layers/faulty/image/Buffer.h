// A lower layer that reaches up.
#include "settings/Plan.h"
