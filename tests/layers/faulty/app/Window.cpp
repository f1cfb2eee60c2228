#include "app/Window.h"
#include "app/Box.h"
