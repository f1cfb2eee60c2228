// The window reaching into the command line.
#include "tools/Cli.h"
