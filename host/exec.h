// The host layer's kernel in one include: lists, tag lists, tasks, signals,
// message ports, semaphores, memory and library bases.
#pragma once

#include "host/kernel.h"
#include "host/libraries.h"
#include "host/lists.h"
#include "host/memory.h"
#include "host/ports.h"
#include "host/semaphores.h"
#include "host/signals.h"
#include "host/tags.h"
#include "host/tasks.h"
#include "host/types.h"
