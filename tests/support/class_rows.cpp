// The rows of the application's class table for named classes (class_rows.h).
#include "tests/support/class_rows.h"

#include <cstring>

#include "shell/classes.h"

namespace testsupport {

std::vector<Qv_ClassRegistration> ApplicationClassRows(std::initializer_list<const char *> names) {
  ULONG count = 0;
  const Qv_ClassRegistration *table = Qv_GetApplicationClassTable(&count);
  std::vector<Qv_ClassRegistration> rows;
  for (ULONG i = 0; i < count; ++i)
    for (const char *name : names)
      if (std::strcmp(table[i].Name, name) == 0) rows.push_back(table[i]);
  return rows;
}

}  // namespace testsupport
