#pragma once
#include "host/windows/peek.h"
