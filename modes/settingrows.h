// The method-list rows of a mode's stored integer setting: its setter,
// settable later and held to min..max, and its getter, written to stored
// text. Use inside a class's X-macro list: QV_SETTING_ROWS(A, Set, Get,
// setter id, getter id, min, max).
#pragma once

#include "Qv/main_class.h"

#define QV_SETTING_ROWS(A, Set, Get, sid, gid, Min, Max)     \
  A(Set, sid, Qv_MethodSetter, Get, Qv_FormatLong, Min, Max) \
  A(Get, gid, Qv_MethodStoredGetter, Set, Qv_FormatLong, QV_ANY)
