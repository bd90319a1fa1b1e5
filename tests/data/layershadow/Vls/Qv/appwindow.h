#pragma once
#include "Qv/Window.h"
