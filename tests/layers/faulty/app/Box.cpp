#include "app/Box.h"
#include "app/Window.h"
