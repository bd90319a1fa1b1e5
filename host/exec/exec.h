// The host layer's kernel in one include: lists, tag lists, tasks, signals,
// message ports, semaphores, memory and library bases.
#pragma once

#include "host/exec/kernel.h"
#include "host/exec/libraries.h"
#include "host/exec/lists.h"
#include "host/exec/memory.h"
#include "host/exec/ports.h"
#include "host/exec/semaphores.h"
#include "host/exec/signals.h"
#include "host/exec/tags.h"
#include "host/exec/tasks.h"
#include "host/exec/types.h"
