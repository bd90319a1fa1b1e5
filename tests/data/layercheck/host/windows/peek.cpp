#include "host/windows/peek.h"
#include "platform/backend.h"
#include "Qv/Window.h"
