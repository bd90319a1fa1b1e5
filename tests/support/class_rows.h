// The rows of the application's class table for the classes named, in the
// table's order: tests register just the classes they need with
// Qv_RunClassInits and take them down with Qv_RunClassCleanups.
#pragma once

#include <initializer_list>
#include <vector>

#include "Qv/classes.h"

namespace testsupport {

std::vector<Qv_ClassRegistration> ApplicationClassRows(std::initializer_list<const char *> names);

}  // namespace testsupport

// The names of an X-macro class list, as initializer-list items:
// ApplicationClassRows({QV_MEDIA_CLASSES(QV_CLASS_NAME) "BlurMode"}).
#define QV_CLASS_NAME(Name) #Name,
