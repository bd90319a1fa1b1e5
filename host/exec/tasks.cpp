// Tasks: the exec base with its task list, registration of threads,
// FindTask, the start of new processes and Delay.
//
// Each thread knows its own task through a thread-local pointer, so
// FindTask(NULL) needs no lock. The task list (newest first) serves
// FindTask by name and tells whether a record is still alive; it is guarded
// by the exec base's task-list lock, under which no other lock is taken.
#include "host/exec/execprivate.h"
#include "host/exec/memory.h"
#include "host/exec/ports.h"
#include "host/exec/signals.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

// Linux threads need far more than the few KiB some callers ask for; a
// requested size below this floor is raised to it. Sanitizer builds grow
// stack frames several times over, so their floor is larger.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const IPTR Qv_MinimumStackSize = 1024 * 1024;
#else
const IPTR Qv_MinimumStackSize = 256 * 1024;
#endif

namespace {

// Name buffer size of a started process; longer names are cut.
constexpr std::size_t kNameBufferSize = 256;

// The task of the calling thread (NULL until it is registered or adopted).
thread_local QvProcess *tCurrentTask = nullptr;

void DrainForbid();

// A thread that calls in without being registered gets a task record of its
// own, unregistered and freed when the thread ends.
struct AdoptedTask {
  QvProcess *record = nullptr;
  ~AdoptedTask() {
    if (!record) return;
    Qv__RemoveThisProcess(record);
    DrainForbid();
    delete record;
  }
};
thread_local AdoptedTask tAdoptedTask;

char gForeignTaskName[] = "Foreign Thread";
char gMainTaskName[] = "Exec Process";

ULONG CurrentThreadId() { return static_cast<ULONG>(syscall(SYS_gettid)); }

Task *TaskOfNode(Node *node) { return reinterpret_cast<Task *>(node); }

// The main thread's record; never freed, so late signals to it stay safe.
QvProcess &MainRecord() {
  static QvProcess *record = new QvProcess;
  return *record;
}

// Waits until no other thread is inside a Forbid section, so that a Signal
// or PutMsg that found this record before it was unlinked has finished.
void DrainForbid() {
  Forbid();
  Permit();
}

// Linux has no per-thread priority for ordinary threads; the thread's nice
// value stands in. Lower is always allowed; higher needs privileges and is
// simply left when refused.
void ApplyPriority(LONG priority) {
  if (priority == 0) return;
  const id_t thread = static_cast<id_t>(CurrentThreadId());
  if (priority < 0) {
    setpriority(PRIO_PROCESS, thread, 19);
  } else {
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, thread);
    if (errno == 0) setpriority(PRIO_PROCESS, thread, std::max(current - 5, -20));
  }
}

// The requested stack raised to the floor and rounded up to whole 64 KiB
// steps (whole pages on every Linux page size).
IPTR StackSizeFor(IPTR requested) {
  constexpr IPTR kStep = 64 * 1024;
  const IPTR size = std::max(requested, Qv_MinimumStackSize);
  return size > ~IPTR{0} - kStep ? size : (size + kStep - 1) / kStep * kStep;
}

void FreeProcessRecord(QvProcess *record) {
  std::free(record->qp_NameBuffer);
  delete record;
}

void *ProcessStart(void *argument) {
  auto *record = static_cast<QvProcess *>(argument);
  Qv__AddThisProcess(record, record->qp_NameBuffer);
  ApplyPriority(record->qp_Priority);

  record->qp_Entry();

  DeleteMsgPort(record->qp_Port);
  record->qp_Port = nullptr;
  Qv__RemoveThisProcess(record);
  DrainForbid();
  FreeProcessRecord(record);
  return nullptr;
}

}  // namespace

ExecBase &qv::exec::Base() {
  static ExecBase *base = [] {
    auto *made = new ExecBase{};
    NewList(&made->eb_TaskList);
    InitSemaphore(&made->eb_TaskListLock);
    return made;
  }();
  return *base;
}

ExecBase *Qv_GetExecBase() { return &qv::exec::Base(); }

void init_exec() {
  ExecBase &base = qv::exec::Base();
  ObtainSemaphore(&base.eb_TaskListLock);
  ++base.eb_InitCount;
  ReleaseSemaphore(&base.eb_TaskListLock);
  Qv__AddThisProcess(&MainRecord(), gMainTaskName);
}

void cleanup_exec() {
  ExecBase &base = qv::exec::Base();
  ObtainSemaphore(&base.eb_TaskListLock);
  const bool last = base.eb_InitCount > 0 && --base.eb_InitCount == 0;
  ReleaseSemaphore(&base.eb_TaskListLock);
  // The task-list lock itself stays: threads that end later still unlink
  // their records under it.
  if (last) Qv__RemoveThisProcess(&MainRecord());
}

Process *Qv__AddThisProcess(QvProcess *record, char *name) {
  if (!record) return nullptr;
  // A started process already carries its name and kind, and its creator
  // may be signalling it: write only what changes, the state under Forbid.
  if (record->tc_Node.ln_Name != name) record->tc_Node.ln_Name = name;
  if (record->tc_Node.ln_Type != QvNT_Process) record->tc_Node.ln_Type = QvNT_Process;
  Forbid();
  record->tc_State = QvTS_Running;
  Permit();
  record->qp_ThreadId = CurrentThreadId();
  record->qp_Thread = pthread_self();
  {
    std::lock_guard<std::mutex> hold(record->qp_Event.mutex);
    record->qp_Event.set = false;
  }
  if (tCurrentTask != record) {
    record->qp_PreviousTask = tCurrentTask;
    tCurrentTask = record;
  }
  ExecBase &base = qv::exec::Base();
  ObtainSemaphore(&base.eb_TaskListLock);
  // A record that is still linked stays where it is: linking it twice
  // would corrupt the list.
  if (!record->tc_Node.ln_Succ) AddHead(&base.eb_TaskList, &record->tc_Node);
  ReleaseSemaphore(&base.eb_TaskListLock);
  return record;
}

void Qv__RemoveThisProcess(QvProcess *record) {
  if (!record) return;
  ExecBase &base = qv::exec::Base();
  ObtainSemaphore(&base.eb_TaskListLock);
  if (record->tc_Node.ln_Succ) Remove(&record->tc_Node);
  ReleaseSemaphore(&base.eb_TaskListLock);
  if (tCurrentTask == record) {
    tCurrentTask = static_cast<QvProcess *>(record->qp_PreviousTask);
    record->qp_PreviousTask = nullptr;
  }
}

Task *FindTask(CONST_STRPTR name) {
  if (!name) return Qv_ThisProcess();
  ExecBase &base = qv::exec::Base();
  Task *found = nullptr;
  ObtainSemaphore(&base.eb_TaskListLock);
  for (Node *node = base.eb_TaskList.lh_Head; node->ln_Succ; node = node->ln_Succ) {
    if (node->ln_Name && std::strcmp(node->ln_Name, name) == 0) {
      found = TaskOfNode(node);
      break;
    }
  }
  ReleaseSemaphore(&base.eb_TaskListLock);
  return found;
}

QvProcess *Qv_ThisProcess() {
  if (tCurrentTask) return tCurrentTask;
  auto *record = new (std::nothrow) QvProcess;
  if (!record) return nullptr;
  tAdoptedTask.record = record;
  Qv__AddThisProcess(record, gForeignTaskName);
  return record;
}

Process *CreateNewProc(const TagItem *tags) {
  const auto entry = reinterpret_cast<QvProcessEntry>(GetTagData(QvNP_Entry, 0, tags));
  if (!entry) return nullptr;
  const auto *name = reinterpret_cast<const char *>(GetTagData(QvNP_Name, 0, tags));

  auto *record = new (std::nothrow) QvProcess;
  if (!record) return nullptr;
  record->qp_NameBuffer = static_cast<char *>(std::calloc(1, kNameBufferSize));
  if (!record->qp_NameBuffer) {
    delete record;
    return nullptr;
  }
  // A name longer than the buffer is cut, not refused.
  if (name) std::strncpy(record->qp_NameBuffer, name, kNameBufferSize - 1);
  record->tc_Node.ln_Name = record->qp_NameBuffer;
  record->tc_Node.ln_Type = QvNT_Process;
  record->tc_State = QvTS_Running;
  record->pr_UserData = GetTagData(QvNP_UserData, 0, tags);
  record->qp_Entry = entry;
  record->qp_Priority = Qv_WordToLONG(GetTagData(QvNP_Priority, 0, tags));
  record->qp_GlobalData = qv::exec::Base().eb_GlobalData;
  record->qp_StackSize = StackSizeFor(GetTagData(QvNP_StackSize, 0, tags));

  // The port is made before the thread starts, so the creator may post to
  // it as soon as this returns; it belongs to the new task.
  record->qp_Port = qv::exec::CreateMsgPortFor(record);
  if (!record->qp_Port) {
    FreeProcessRecord(record);
    return nullptr;
  }

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attributes, record->qp_StackSize);
  pthread_t thread;
  const int failed = pthread_create(&thread, &attributes, ProcessStart, record);
  pthread_attr_destroy(&attributes);
  if (failed) {
    FreeVec(record->qp_Port);
    FreeProcessRecord(record);
    return nullptr;
  }
  return record;
}

void Delay(ULONG ticks) {
  if (ticks) std::this_thread::sleep_for(std::chrono::milliseconds(20) * ticks);
}
