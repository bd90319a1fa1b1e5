// Helpers of the I/O library's tests: a fixture that starts the object
// system, the base format class and the library; a probe format class whose
// answers a test chooses; scratch files.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qvio/qvio.h"

namespace qviotest {

// What the probe class "ProbeQVIO" does; a test fills it before a load.
struct ProbeScript {
  std::function<ULONG(QVIO_Header *)> identify;  // 7051 (default: QVIO_UNKNOWNFORMAT)
  std::function<ULONG(QVIO_Header *)> identifyPreview;  // 7052 (unset: the base answer)
  std::function<ULONG(QVIO_Header *)> load;      // 7061 (default: QVIO_OK)
  std::function<ULONG(QVIO_Header *)> save;      // 7071 (default: QVIO_NOSAVER)
  ULONG classFlags = 1;
  ULONG loadOptionsPanel = 0;                    // made fresh per object when 1
  int identifyCalls = 0, loadCalls = 0;
};
ProbeScript &Probe();

// Messages the drivers show while the fixture's user interface is set.
struct ShownMessages {
  std::vector<std::string> texts;
  ULONG requesterAnswer = 1;
  int requesters = 0;
};
ShownMessages &Shown();

// The object system, every format class of the library (and, when asked,
// the Image class) and the library itself, with a fresh scratch folder
// "/tmp/<prefix>-XXXXXX": what the format-class fixtures start with. The
// folder's path, or "" when it cannot be made.
std::string StartLibraryWithClasses(const char *prefix, bool withImageClass = false);
// Stops what the call above started and removes the folder.
void StopLibraryWithClasses(const std::string &folder, bool withImageClass = false);

// Starts Qv, RootQVIO, the probe classes and the library; the probe stands
// first in the class list. Every test starts with a fresh script.
class LibraryFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  QVIO_GlobalData *global_ = nullptr;
  std::string dir_;  // a scratch folder, removed afterwards
  std::string Path(const std::string &name) const { return dir_ + "/" + name; }
  static void WriteFile(const std::string &path, const std::string &bytes);
  static std::string ReadFile(const std::string &path);
};

// The labels of a list object.
std::vector<std::string> Labels(ULONG list);

}  // namespace qviotest
