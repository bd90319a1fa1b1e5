/*
 * Starts and stops the object system and the I/O library for tests, and supplies a format class
 * whose behaviour a test scripts. Objects of that class keep no answers themselves: their
 * dispatcher reads the shared script on each call, and two user interface callbacks record into a
 * second shared record. The fixture resets both records before anything starts, then registers the
 * classes, installs the callbacks and starts the library. Shutdown runs the other way round, with
 * the library first and the object system last.
 */
#include "qvio/qvio_testutil.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Qv/LinkedList.h"
#include "Qv/main.h"
#include "Vls/Image.h"
#include "qvio/classes.h"

namespace qviotest {
namespace {

struct ProbeObject {
  Qv_Object header;
};

// Runs while a probe object is being made, so class flags and the panel switch must be in the
// script before that. Each object gets its own new panel, or 0 for none.
ULONG MakeProbeSuper(struct TagItem *) {
  const ULONG panel = Probe().loadOptionsPanel ? Qv_CreateObject("Text") : 0;
  return Qv_CreateObject("RootQVIO", Qv_SetQVIOCapabilities, 15, Qv_SetQVIOFlags, Probe().classFlags,
                         Qv_SetQVIOLoadOptions, panel);
}

// Identify, load and save fall back to a fixed answer when unscripted; an unscripted preview check
// leaves the switch and goes to the superclass, as do all other methods.
IPTR DoProbe(Qv_Object *obj, ULONG id, IPTR *args) {
  auto *header = Qv_WordToPtr<QVIO_Header>(args[0]);
  ProbeScript &p = Probe();
  switch (id) {
    case Qv_QVIOIdentify:
      ++p.identifyCalls;
      return p.identify ? p.identify(header) : QVIO_UNKNOWNFORMAT;
    case Qv_QVIOIdentifyPreview:
      if (p.identifyPreview) return p.identifyPreview(header);
      break;
    case Qv_QVIOLoad:
      ++p.loadCalls;
      return p.load ? p.load(header) : QVIO_OK;
    case Qv_QVIOSave: return p.save ? p.save(header) : QVIO_NOSAVER;
  }
  return Qv_DoMethodA(obj->SuperHandle, id, args);
}

constexpr qv::ClassInfo kProbeInfo{.Name = "ProbeQVIO",
                                   .Super = "RootQVIO",
                                   .ClassID = 7999,
                                   .InstanceSize = sizeof(ProbeObject),
                                   .Do = DoProbe,
                                   .MakeSuper = MakeProbeSuper};
using ProbeClass = qv::ClassOf<kProbeInfo>;

ULONG RecordMessage(CONST_STRPTR, CONST_STRPTR text) {
  Shown().texts.emplace_back(text ? text : "");
  return 1;
}

ULONG AnswerRequester(CONST_STRPTR, ULONG) {
  ++Shown().requesters;
  return Shown().requesterAnswer;
}

}  // namespace

ProbeScript &Probe() {
  static ProbeScript script;
  return script;
}

ShownMessages &Shown() {
  static ShownMessages shown;
  return shown;
}

void LibraryFixture::SetUp() {
  // Resetting comes first, so objects made during startup cannot see the script of an earlier
  // test.
  Probe() = ProbeScript{};
  Shown() = ShownMessages{};
  Qv_GlobalData *gd = Qv_Init();
  ASSERT_EQ(Qv_InitRootQVIOClass(gd), 1u);
  ASSERT_EQ(ProbeClass::Init(gd), 1u);
  // Static, because the library is handed its address and the struct must outlive SetUp; TearDown
  // takes it out again.
  static const QVIO_UserInterface ui{RecordMessage, AnswerRequester};
  QVIO_SetUserInterface(&ui);
  global_ = QVIO_Init(gd);
  ASSERT_NE(global_->qvio_list, 0u);
  const ULONG probe = Qv_CreateObject("Text");
  Qv_DoMethod(probe, Qv_SetLabel, "Probe");
  Qv_DoMethod(global_->qvio_list, Qv_AddHead, probe);
  // mkdtemp writes the final name over the X's, so the template has to be a writable array.
  char tmpl[] = "/tmp/qviotest-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  dir_ = tmpl;
}

void LibraryFixture::TearDown() {
  QVIO_Cleanup(nullptr);
  QVIO_SetUserInterface(nullptr);
  // The probe class goes before RootQVIO, its superclass.
  ProbeClass::Cleanup();
  Qv_CleanupRootQVIOClass();
  Qv_CleanUp();
  std::filesystem::remove_all(dir_);
}

void LibraryFixture::WriteFile(const std::string &path, const std::string &bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are on disk for the load
  // that follows.
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened gives an empty string, not a failure.
std::string LibraryFixture::ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Labels(ULONG list) {
  std::vector<std::string> labels;
  for (ULONG item = ULONG(Qv_DoMethod(list, Qv_GetFirstItem)); item;
       item = ULONG(Qv_DoMethod(list, Qv_GetNextItem, item)))
    labels.emplace_back(Qv_WordToPtr<const char>(Qv_DoMethod(item, Qv_GetLabel)));
  return labels;
}

std::string StartLibraryWithClasses(const char *prefix, bool withImageClass) {
  Qv_GlobalData *gd = Qv_Init();
  if (withImageClass) Qv_InitImageClass(gd);
  QVIO_InitLibraryClasses(gd);
  QVIO_Init(gd);
  std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
  // Even when "" is returned the library is running, so StopLibraryWithClasses is still due; it
  // passes over an empty folder name.
  return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

void StopLibraryWithClasses(const std::string &folder, bool withImageClass) {
  QVIO_Cleanup(nullptr);
  QVIO_CleanupLibraryClasses();
  if (withImageClass) Qv_CleanupImageClass();
  Qv_CleanUp();
  if (!folder.empty()) std::filesystem::remove_all(folder);
}

}  // namespace qviotest
