// The folder tree, the file list and the file requester on the headless
// window system, over temporary folders: the tree opened down to a path
// and scrolled to it, rows selected with Shift and Ctrl, listing and sorting, the name field,
// and whole requests (kept open requests, fresh save requests, several
// files chosen, a name typed over chosen rows, paths typed into the name
// field) answered from another thread
// as a user would.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Qv/CreateObjects.h"
#include "Qv/DirTree.h"
#include "Qv/DirTreeNode.h"
#include "Qv/FileListEntry.h"
#include "Qv/FileListModel.h"
#include "Qv/FileRequest.h"
#include "Qv/FileRequester.h"
#include "Qv/ListTree.h"
#include "Qv/ListTreeItem.h"
#include "Qv/ListTreeNode.h"
#include "Qv/Screen.h"
#include "Qv/StringEdit.h"
#include "Qv/Window.h"
#include "host/windows/windows.h"
#include "host/windows/windows_inject.h"
#include "platform/backend.h"
#include "support/dialog_testutil.h"
#include "support/stoppable_thread.h"
#include "support/wait_until.h"
#include "text_fixture.h"

namespace {

constexpr ULONG kWait = 5000;
// How long a request's window may take to open and read its drawer: far
// beyond what a loaded machine or a ThreadSanitizer build takes.
constexpr std::chrono::seconds kWindowLimit(60);


class Folders : public textfixture::TextWindow {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vc_requester_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    const char *home = std::getenv("HOME");
    keptHome = home ? home : "";
    setenv("HOME", root.c_str(), 1);
    for (const char *folder : {"/Pictures", "/Pictures/Trips", "/Pictures/trips2", "/Pictures/Archive", "/docs"}) {
      mkdir((root + folder).c_str(), 0755);
    }
    symlink(root.c_str(), (root + "/Pictures/loop").c_str());
    TextWindow::SetUp();
    // Presses at the top of the window reach its frame: lists stay below.
  }
  void TearDown() override {
    TextWindow::TearDown();
    setenv("HOME", keptHome.c_str(), 1);
    std::system(("rm -rf '" + root + "'").c_str());
  }
  void MakeFile(const std::string &path, off_t size, time_t seconds) {
    int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
  }
  static std::vector<std::string> Titles(ULONG group) {
    std::vector<std::string> titles;
    for (ULONG n = static_cast<ULONG>(Qv_DoMethod(group, Qv_GetFirstItem)); n;
         n = static_cast<ULONG>(Qv_DoMethod(group, Qv_GetNextItem, n)))
      titles.push_back(Qv_WordToPtr<const char>(Qv_DoMethod(n, Qv_GetListNodeTitle)));
    return titles;
  }
  static ULONG Child(ULONG group, const std::string &title) {
    for (ULONG n = static_cast<ULONG>(Qv_DoMethod(group, Qv_GetFirstItem)); n;
         n = static_cast<ULONG>(Qv_DoMethod(group, Qv_GetNextItem, n)))
      if (title == Qv_WordToPtr<const char>(Qv_DoMethod(n, Qv_GetListNodeTitle))) return n;
    return 0;
  }
  std::string root, keptHome;
};

TEST_F(Folders, TreeOpensDownToAPath) {
  const ULONG tree = Make("DirTree");
  const std::vector<std::string> roots = Titles(tree);
  ASSERT_GE(roots.size(), 2u);
  EXPECT_EQ(roots[0], "Home");
  EXPECT_EQ(roots[1], "/");
  EXPECT_EQ(Qv_DoMethod(tree, Qv_ShowDirTreePath, (root + "/Pictures/Trips/").c_str()), 1u);
  const ULONG home = Child(tree, "Home");
  EXPECT_EQ(Qv_DoMethod(home, Qv_GetListNodeExpanded), 1u);  // the nearest root holding the path
  EXPECT_EQ(Qv_DoMethod(Child(tree, "/"), Qv_GetListNodeExpanded), 0u);
  EXPECT_EQ(Titles(home), (std::vector<std::string>{"docs", "Pictures"}));
  const ULONG pictures = Child(home, "Pictures");
  EXPECT_EQ(Titles(pictures), (std::vector<std::string>{"Archive", "loop", "Trips", "trips2"}));
  const ULONG trips = Child(pictures, "Trips");
  EXPECT_EQ(Qv_DoMethod(trips, Qv_GetListNodeExpanded), 1u);
  EXPECT_EQ(Qv_DoMethod(tree, Qv_GetListTreeActiveNode), 0u);  // nothing selected
  EXPECT_STREQ(Qv_WordToPtr<const char>(Qv_DoMethod(trips, Qv_GetDirTreeNodePath)), (root + "/Pictures/Trips").c_str());
  // The same path, with or without its separator, changes nothing.
  EXPECT_EQ(Qv_DoMethod(tree, Qv_ShowDirTreePath, (root + "/Pictures/Trips").c_str()), 0u);
  // The link back to the top is listed but never read.
  const ULONG loop = Child(pictures, "loop");
  Qv_DoMethod(loop, Qv_ExpandListNode);
  EXPECT_EQ(Qv_DoMethod(loop, Qv_GetItemCount), 0u);
}

// A folder shown after another was chosen in the tree: the chosen one is
// no longer marked, and the shown folder's row, far down a long tree, is
// scrolled into the tree's box.
TEST_F(Folders, TreeScrollsToAShownFolderAndUnmarksTheChosenOne) {
  for (int i = 10; i < 40; ++i) mkdir((root + "/folder" + std::to_string(i)).c_str(), 0755);
  const ULONG tree = Make("DirTree");
  Qv_DoMethod(tree, Qv_AskObjectSize);
  Qv_DoMethod(tree, Qv_SetObjectBox, 10, 30, 200, 150);
  Qv_DoMethod(tree, Qv_DrawObject);
  const Qv_ObjectBox shown = *Box(tree);
  const auto inView = [&](ULONG node) {
    const Qv_ObjectBox *row = Box(node);
    return row->Height > 0 && row->Y >= shown.Y && row->Y + 16 <= shown.Y + shown.Height;
  };
  Qv_DoMethod(tree, Qv_ShowDirTreePath, (root + "/docs").c_str());
  const ULONG home = Child(tree, "Home");
  const ULONG docs = Child(home, "docs");
  ASSERT_NE(docs, 0u);
  ASSERT_TRUE(inView(docs));
  Click(Box(docs)->X + 40, Box(docs)->Y + 6);
  Deliver({tree});
  ASSERT_EQ(Qv_DoMethod(tree, Qv_GetListTreeActiveNode), docs) << "the press did not choose the folder";

  Qv_DoMethod(tree, Qv_ShowDirTreePath, (root + "/Pictures/Trips").c_str());
  const ULONG trips = Child(Child(home, "Pictures"), "Trips");
  ASSERT_NE(trips, 0u);
  EXPECT_TRUE(inView(trips)) << "the shown folder's row is at " << Box(trips)->Y << ", outside the tree's "
                             << shown.Y << " to " << shown.Y + shown.Height;
  EXPECT_EQ(Qv_DoMethod(tree, Qv_GetListTreeActiveNode), 0u) << "the folder chosen before is still marked";
  // A folder chosen and then shown (as the requester shows it) stays marked.
  Qv_DoMethod(tree, Qv_SetVirtualY, 0);
  ASSERT_TRUE(inView(docs));
  Click(Box(docs)->X + 40, Box(docs)->Y + 6);
  Deliver({tree});
  Qv_DoMethod(tree, Qv_ShowDirTreePath, (root + "/docs/").c_str());
  EXPECT_EQ(Qv_DoMethod(tree, Qv_GetListTreeActiveNode), docs);
}

// A ListTree holding a FileListEntry whose rows are set directly.
class FileRows : public Folders {
 protected:
  void SetUp() override {
    Folders::SetUp();
    list = Make("ListTree", Qv_SetListTreeMultiSelect, Qv_ListTreeRecords);
    entry = Qv_CreateObject("FileListEntry", Qv_SetFileListMode, Qv_FileListNone);
    ASSERT_TRUE(Qv_DoMethod(list, Qv_AddTail, entry));
    auto *entries = Qv_WordToPtr<Qv_FileEntryList>(Qv_DoMethod(entry, Qv_GetFileListEntries));
    Qv_FileRows rows;
    for (int i = 0; i < 6; ++i) {
      auto row = std::make_unique<Qv_FileListRecord>();
      row->name = "file" + std::to_string(i);
      row->size = 1000u * i;
      rows.push_back(std::move(row));
    }
    Qv_ReplaceFileRows(*entries, std::move(rows));
    Qv_DoMethod(list, Qv_AskObjectSize);
    Qv_DoMethod(list, Qv_SetObjectBox, 20, 40, 280, 150);
    Qv_DoMethod(list, Qv_DrawObject);
    rowHeight = Box(entry)->Height / 6;
    Qv_AddCallBackNotify(entry, Qv_ActivateObject, Qv_EveryValue,
                         [](IPTR user, ULONG, ULONG, IPTR *) { ++*reinterpret_cast<int *>(user); },
                         reinterpret_cast<IPTR>(&activated));
  }
  void Press(int row, ULONG state = 0) {
    Click(Box(entry)->X + 30, Box(entry)->Y + row * rowHeight + rowHeight / 2, state);
    Deliver({list});
  }
  std::vector<std::string> Selected() {
    auto *entries = Qv_WordToPtr<Qv_FileEntryList>(Qv_DoMethod(entry, Qv_GetFileListEntries));
    std::vector<std::string> names;
    for (const auto &r : entries->rows)
      if (r->selected) names.push_back(r->name);
    return names;
  }
  ULONG list = 0, entry = 0;
  LONG rowHeight = 0;
  int activated = 0;
};

TEST_F(FileRows, PressesWithShiftAndCtrl) {
  ASSERT_GT(rowHeight, 0);
  Press(4);
  Press(1, qv::platform::kStateShift);  // a run upward
  EXPECT_EQ(Selected(), (std::vector<std::string>{"file1", "file2", "file3", "file4"}));
  Press(2, qv::platform::kStateControl);  // out
  Press(5, qv::platform::kStateControl);  // in
  EXPECT_EQ(Selected(), (std::vector<std::string>{"file1", "file3", "file4", "file5"}));
  EXPECT_EQ(activated, 0);
  Press(3);  // a plain press on a selected row: the only one, confirmed
  EXPECT_EQ(Selected(), std::vector<std::string>{"file3"});
  EXPECT_EQ(activated, 1);
  Press(3, qv::platform::kStateShift);  // with Shift: nothing confirmed
  EXPECT_EQ(activated, 1);
  // The selected row shows the highlight; the others the list's white.
  const LONG y = Box(entry)->Y + 3 * rowHeight + 1;
  EXPECT_EQ(Qv_FrameBufferRow(window->RPort->BitMap, y)[Box(entry)->X + 5] & 0xFFFFFF,
            Qv_ColorToPixel(Qv_ListSelectedColour));
}

TEST_F(FileRows, SinglePressesReplaceTheSelection) {
  Qv_DoMethod(list, Qv_SetListTreeMultiSelect, Qv_ListTreeSingle);
  Press(0);
  Press(2, qv::platform::kStateControl);
  EXPECT_EQ(Selected(), std::vector<std::string>{"file2"});
}

// A requester without its window (browser mode): it reads the drawer at once.
TEST_F(Folders, RequesterListsAndSorts) {
  const std::string drawer = root + "/Pictures";
  MakeFile(drawer + "/b.png", 3000, 2000);
  MakeFile(drawer + "/A.png", 1000, 3000);
  MakeFile(drawer + "/c.png", 2000, 1000);
  MakeFile(drawer + "/huge.raw", 6LL << 30, 500);
  const ULONG requester = Make("FileRequester", Qv_SetFileRequesterFlags, Qv_FileRequestBrowser);
  ASSERT_NE(requester, 0u);
  Qv_DoMethod(requester, Qv_SetFileRequesterSortMode, Qv_SortByName);
  Qv_DoMethod(requester, Qv_SetFileRequesterDrawer, drawer.c_str());
  EXPECT_EQ(Qv_DoMethod(requester, Qv_GetFileRequesterScanState), 2u);
  EXPECT_STREQ(Qv_WordToPtr<const char>(Qv_DoMethod(requester, Qv_GetFileRequesterDrawer)), drawer.c_str());
  auto names = [&] {
    std::vector<std::string> out;
    Qv_FileEntryList *entries = dialogtest::FileRowsOf(requester);
    for (const auto &r : entries->rows) out.push_back(r->name + ":" + std::to_string(r->size));
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"A.png:1000", "b.png:3000", "c.png:2000",
                                               "huge.raw:" + std::to_string(6LL << 30)}));
  Qv_DoMethod(requester, Qv_SetFileRequesterSortMode, Qv_SortBySize);
  EXPECT_EQ(names().front(), "huge.raw:" + std::to_string(6LL << 30));
  EXPECT_EQ(names()[1], "b.png:3000");
  Qv_DoMethod(requester, Qv_SetFileRequesterSortMode, Qv_SortByDate);
  EXPECT_EQ(names().front(), "A.png:1000");  // newest first

  // A name typed or chosen is what the requester answers with.
  Qv_DoMethod(requester, Qv_SetFileRequesterFile, "c.png");
  EXPECT_STREQ(Qv_WordToPtr<const char>(Qv_DoMethod(requester, Qv_GetFirstSelected)), "c.png");
  EXPECT_EQ(Qv_DoMethod(requester, Qv_GetNextSelected, Qv_DoMethod(requester, Qv_GetFirstSelected)), 0u);
  // A path longer than 260 characters is kept whole, with its '/'.
  std::string deep = root;
  while (deep.size() < 400) {
    deep += "/a_rather_long_folder_name";
    mkdir(deep.c_str(), 0755);
  }
  MakeFile(deep + "/deep.png", 10, 10);
  Qv_DoMethod(requester, Qv_SetFileRequesterDrawer, deep.c_str());
  EXPECT_EQ(std::string(Qv_WordToPtr<const char>(Qv_DoMethod(requester, Qv_GetFileRequesterDrawer))), deep);
  EXPECT_EQ(names(), std::vector<std::string>{"deep.png:10"});
}

// A request made on a thread of its own, as the program's user thread
// makes it; a request still waiting when the test ends (its window never
// opened, or a check failed before the answer) is stopped, so a failure
// never leaves the test waiting in a join.
class RequestThread {
 public:
  explicit RequestThread(std::function<ULONG()> request)
      : thread_([this, request = std::move(request)] { result_.store(request()); }) {}
  // The request's answer once it has ended; a failure and 0 when it was
  // not answered within the limit (it is stopped then).
  ULONG Result() {
    if (thread_.Join(kWindowLimit)) return result_.load();
    ADD_FAILURE() << "the request was not answered: stopped";
    return 0;
  }

 private:
  std::atomic<ULONG> result_{0};
  testsupport::StoppableThread thread_;
};

// Whole requests on a window thread, answered from the test as a user would.
class Requests : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vc_requests_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    for (const char *name : {"/one.png", "/two.png", "/three.png"}) std::ofstream(root + name) << "x";
    Qv_Init();
    ASSERT_TRUE(Qv_InitGraphicsBackend("headless"));
    Qv_GetFileRequesterSettings().sortMode = Qv_SortByName;
    screen = Qv_CreateObject("Screen");
    ASSERT_NE(screen, 0u);
    Qv_DoMethod(screen, Qv_OpenObject);
  }
  void TearDown() override {
    Qv_CleanupFileRequests();
    Qv_DisposeObject(screen);
    cleanup_graphics();
    Qv_CleanUp();
    std::system(("rm -rf '" + root + "'").c_str());
  }
  // Waits for the requester's window to be open and its drawer read.
  static ULONG WindowOf(ULONG requester) {
    ULONG window = 0;
    testsupport::WaitUntil(
        [&] {
          window = Qv_SearchHierachyForClassId(requester, Qv_WindowClassID);
          return window && Qv_WindowHostWindow(window) && Qv_DoMethod(requester, Qv_FileRequesterIdle) &&
                 Qv_DoMethod(requester, Qv_GetFileRequesterScanState) != 0;
        },
        kWindowLimit);
    return window && Qv_WindowHostWindow(window) ? window : 0;
  }
  // Waits for a word another thread publishes; 0 when it never came.
  static ULONG Published(const std::function<ULONG()> &read) {
    ULONG word = 0;
    testsupport::WaitUntil([&] { return (word = read()) != 0; }, kWindowLimit);
    return word;
  }
  static void Answer(ULONG requester, ULONG method, IPTR value) {
    const ULONG window = WindowOf(requester);
    ASSERT_NE(window, 0u);
    Qv_DoAsyncMethod(window, Qv_PostAsyncMethod, requester, method, value, 0);
    Qv_SyncWindowObject(window, kWait);
  }
  // The box of an object of the requester once its window has laid it out.
  static const Qv_ObjectBox *LaidOutBox(ULONG object) {
    const auto *box = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox));
    // Asked sizes come before the place: the place decides.
    testsupport::WaitUntil([&] { return box && box->X > 0 && box->Y > 0 && box->Width > 0; }, kWindowLimit);
    return box;
  }
  static LONG LiveRequesters() { return Qv_FindClassFromName("FileRequester")->LiveObjects; }
  // The labels of an object tree, one a line.
  static std::string TextsIn(ULONG object) {
    std::string texts;
    if (const char *label = Qv_WordToPtr<const char>(Qv_DoMethod(object, Qv_GetLabel))) texts += std::string(label) + "\n";
    for (ULONG m = ULONG(Qv_DoMethod(object, Qv_GetFirstItem)); m; m = ULONG(Qv_DoMethod(object, Qv_GetNextItem, m)))
      texts += TextsIn(m);
    return texts;
  }
  // Ok as the user presses it, when the requester refuses it with a
  // message box: true when a box saying `expected` came, which is then
  // answered with Return; what the active window said goes to `said`.
  static bool OkRefused(ULONG requester, const std::string &expected, std::string *said) {
    const ULONG window = WindowOf(requester);
    if (!window) return false;
    Window *before = Qv_WindowHostWindow(window);
    Qv_DoAsyncMethod(window, Qv_PostAsyncMethod, requester, Qv_FileRequesterChoice, Qv_ChoiceOk, 0);
    Window *box = nullptr;
    testsupport::WaitUntil(
        [&] {
          Window *active = dialogtest::NewActiveWindow(before, nullptr, 0);
          if (!active || !active->UserData) return false;
          *said = TextsIn(static_cast<Qv_WindowObject *>(active->UserData)->Header.Handle);
          if (said->find(expected) == std::string::npos) return false;
          box = active;
          return true;
        },
        kWindowLimit);
    if (!box) return false;
    Qv_InjectKey(box, XK_Return, '\r', TRUE, 0);
    Qv_InjectKey(box, XK_Return, 0, FALSE, 0);
    Qv_SyncWindowObject(window, kWait);
    return true;
  }
  std::string root;
  ULONG screen = 0;
};

TEST_F(Requests, KeptOpenRequesterAndFreshSaveRequesters) {
  std::string drawer = root, file;
  RequestThread user([&] { return Qv_FileRequestPaths("Open", &drawer, &file, nullptr, Qv_FileRequestKeep, nullptr); });
  const ULONG kept = Published([] { return Qv_KeptFileRequester(); });
  ASSERT_NE(kept, 0u);
  ASSERT_NO_FATAL_FAILURE(Answer(kept, Qv_SetFileRequesterFile, reinterpret_cast<IPTR>("two.png")));
  ASSERT_NO_FATAL_FAILURE(Answer(kept, Qv_FileRequesterChoice, Qv_ChoiceOk));
  EXPECT_EQ(user.Result(), 1u);
  EXPECT_EQ(drawer, root);
  EXPECT_EQ(file, "two.png");

  // The next open request shows the same requester, its drawer still read.
  std::string drawer2, file2;
  RequestThread again(
      [&] { return Qv_FileRequestPaths("Open", &drawer2, &file2, nullptr, Qv_FileRequestKeep, nullptr); });
  ASSERT_NE(WindowOf(kept), 0u);
  EXPECT_EQ(Qv_KeptFileRequester(), kept);
  EXPECT_EQ(Qv_DoMethod(kept, Qv_GetFileRequesterScanState), 2u);
  ASSERT_NO_FATAL_FAILURE(Answer(kept, Qv_FileRequesterChoice, Qv_ChoiceCancel));
  EXPECT_EQ(again.Result(), 0u);

  // A save request with the keep flag gets a requester of its own,
  // disposed afterwards (found here through its name field).
  const LONG before = LiveRequesters();
  std::string drawer3 = root, file3 = "new.png";
  ULONG nameEdit = 0;
  auto tags = qv::TagsFromWords(Qv_GetFileRequesterNameEdit, &nameEdit);
  RequestThread save([&] {
    return Qv_FileRequestPaths("Save", &drawer3, &file3, nullptr, Qv_FileRequestSave | Qv_FileRequestKeep,
                               tags.data());
  });
  const ULONG fresh = Published([&]() -> ULONG {
    const ULONG field = __atomic_load_n(&nameEdit, __ATOMIC_ACQUIRE);
    return field ? Qv_SearchHierachyForClassId(field, Qv_FileRequesterClassID) : 0;
  });
  ASSERT_NE(fresh, 0u);
  EXPECT_NE(fresh, kept);
  ASSERT_NO_FATAL_FAILURE(Answer(fresh, Qv_FileRequesterChoice, Qv_ChoiceOk));
  EXPECT_EQ(save.Result(), 1u);
  EXPECT_EQ(file3, "new.png");
  EXPECT_EQ(LiveRequesters(), before);
}

// Paths typed into the name field and answered with Ok: a file's path
// (whole, from the home folder, or from the drawer) answers with its folder
// and name; a folder's path shows that folder and leaves the request open;
// a path through a folder that does not exist, as a path typed after a
// name left in the field gives, leaves the request open, the drawer as it
// was and the name as typed, and tells the user which folder is missing.
TEST_F(Requests, PathsTypedIntoTheNameField) {
  ASSERT_EQ(mkdir((root + "/sub").c_str(), 0755), 0);
  std::ofstream(root + "/sub/deep.png") << "x";
  const char *home = std::getenv("HOME");
  const std::string keptHome = home ? home : "";
  setenv("HOME", (root + "/sub").c_str(), 1);
  const struct {
    std::string typed;
    bool answered;
    std::string drawer, file;  // the request's answer, or the drawer shown while it stays open
    std::string told = "";      // the folder a message box names
  } cases[] = {
      {root + "/sub/deep.png", true, root + "/sub", "deep.png"},
      {"sub/deep.png", true, root + "/sub", "deep.png"},
      {"~/deep.png", true, root + "/sub", "deep.png"},
      {"./sub/../two.png", true, root, "two.png"},
      {root + "/sub", false, root + "/sub", ""},
      {"sub/", false, root + "/sub", ""},
      {"one.png" + root + "/sub/deep.png", false, root, "", root + "/one.png" + root + "/sub"},
      {"missing/deep.png", false, root, "", root + "/missing"},
      {"one.png/deep.png", false, root, "", root + "/one.png"},  // a file where a folder should be
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed);
    std::string drawer = root, file;
    ULONG published = 0;
    auto tags = qv::TagsFromWords(Qv_FileRequestHandlePtr, &published);
    RequestThread user([&] { return Qv_FileRequestPaths("Open", &drawer, &file, nullptr, 0, tags.data()); });
    const ULONG handle = Published([&] { return ULONG(__atomic_load_n(&published, __ATOMIC_ACQUIRE)); });
    ASSERT_NE(handle, 0u);
    ASSERT_NO_FATAL_FAILURE(Answer(handle, Qv_SetFileRequesterFile, reinterpret_cast<IPTR>(c.typed.c_str())));
    if (c.told.empty()) {
      ASSERT_NO_FATAL_FAILURE(Answer(handle, Qv_FileRequesterChoice, Qv_ChoiceOk));
    } else {
      // The name field has the keys, as when the user typed the name.
      const ULONG field = ULONG(Qv_DoMethod(handle, Qv_GetFileRequesterNameEdit));
      Window *host = Qv_WindowHostWindow(WindowOf(handle));
      ASSERT_NE(host, nullptr);
      const Qv_ObjectBox *box = LaidOutBox(field);
      const WORD x = WORD(box->X + box->Width - 4), y = WORD(box->Y + box->Height / 2);
      Qv_InjectButton(host, x, y, 1, TRUE, 0);
      Qv_InjectButton(host, x, y, 1, FALSE, qv::platform::kStateButton1);
      // The click is handled before Ok: a click the window system reports
      // after the box was asked for stands for it, and the box would open
      // behind the focus.
      Qv_SyncWindow(host);
      Qv_SyncWindowObject(WindowOf(handle), kWait);
      std::string said;
      EXPECT_TRUE(OkRefused(handle, c.told + "\nThe folder does not exist.", &said)) << said;
      EXPECT_STREQ(Qv_WordToPtr<const char>(Qv_DoMethod(handle, Qv_GetFileRequesterFile)), c.typed.c_str());
      // Back from the message, the field has the keys again.
      EXPECT_TRUE(testsupport::WaitUntil([&] { return Qv_DoMethod(field, Qv_GetStringEditFocused) != 0; },
                                         kWindowLimit));
      Qv_InjectKey(host, 'x', 'x', TRUE, 0);
      Qv_InjectKey(host, 'x', 0, FALSE, 0);
      Qv_SyncWindow(host);
      Qv_SyncWindowObject(WindowOf(handle), kWait);
      EXPECT_STREQ(Qv_WordToPtr<const char>(Qv_DoMethod(field, Qv_GetStringEditText)), (c.typed + "x").c_str());
    }
    if (!c.answered) {
      EXPECT_STREQ(Qv_WordToPtr<const char>(Qv_DoMethod(handle, Qv_GetFileRequesterDrawer)), c.drawer.c_str());
      ASSERT_NO_FATAL_FAILURE(Answer(handle, Qv_FileRequesterChoice, Qv_ChoiceCancel));
    }
    EXPECT_EQ(user.Result(), c.answered ? 1u : 0u);
    if (c.answered) {
      EXPECT_EQ(drawer, c.drawer);
      EXPECT_EQ(file, c.file);
    } else {
      EXPECT_EQ(drawer, root) << "a path the request did not answer with was kept";
    }
    Qv_EndFileRequest(handle);
  }

  {
    // A press on a row puts its name into the field with the caret after
    // it: a whole path typed there is the path meant.
    SCOPED_TRACE("a path typed after a pressed row's name");
    std::string drawer = root, file;
    ULONG published = 0;
    auto tags = qv::TagsFromWords(Qv_FileRequestHandlePtr, &published);
    RequestThread user([&] { return Qv_FileRequestPaths("Open", &drawer, &file, nullptr, 0, tags.data()); });
    const ULONG handle = Published([&] { return ULONG(__atomic_load_n(&published, __ATOMIC_ACQUIRE)); });
    ASSERT_NE(handle, 0u);
    ASSERT_NE(WindowOf(handle), 0u);
    Qv_FileListRecord *one = nullptr;
    {
      Qv_FileEntryList *entries = dialogtest::FileRowsOf(handle);
      std::lock_guard<std::mutex> guard(entries->lock);
      for (auto &r : entries->rows)
        if (r->name == "one.png") one = r.get();
    }
    ASSERT_NE(one, nullptr);
    ASSERT_NO_FATAL_FAILURE(Answer(handle, Qv_FileRequesterEntryChosen, reinterpret_cast<IPTR>(one)));
    const std::string typed = "one.png" + root + "/sub/deep.png";
    ASSERT_NO_FATAL_FAILURE(Answer(handle, Qv_SetFileRequesterFile, reinterpret_cast<IPTR>(typed.c_str())));
    ASSERT_NO_FATAL_FAILURE(Answer(handle, Qv_FileRequesterChoice, Qv_ChoiceOk));
    EXPECT_EQ(user.Result(), 1u);
    EXPECT_EQ(drawer, root + "/sub");
    EXPECT_EQ(file, "deep.png");
    Qv_EndFileRequest(handle);
  }

  // The path field: a folder typed there (from the home folder or from the
  // drawer) is shown; a path that names no folder is not taken.
  const struct {
    const char *typed;
    std::string drawer;
  } folders[] = {{"~", root + "/sub"}, {"..", root}, {"sub/", root + "/sub"}, {"missing", root + "/sub"},
                 {"deep.png", root + "/sub"}};
  std::string drawer = root, file;
  ULONG published = 0;
  auto tags = qv::TagsFromWords(Qv_FileRequestHandlePtr, &published);
  RequestThread user([&] { return Qv_FileRequestPaths("Open", &drawer, &file, nullptr, 0, tags.data()); });
  const ULONG handle = Published([&] { return ULONG(__atomic_load_n(&published, __ATOMIC_ACQUIRE)); });
  ASSERT_NE(handle, 0u);
  for (const auto &c : folders) {
    SCOPED_TRACE(std::string("path field: ") + c.typed);
    ASSERT_NO_FATAL_FAILURE(Answer(handle, Qv_FileRequesterPathTyped, reinterpret_cast<IPTR>(c.typed)));
    EXPECT_STREQ(Qv_WordToPtr<const char>(Qv_DoMethod(handle, Qv_GetFileRequesterDrawer)), c.drawer.c_str());
  }
  ASSERT_NO_FATAL_FAILURE(Answer(handle, Qv_FileRequesterChoice, Qv_ChoiceCancel));
  EXPECT_EQ(user.Result(), 0u);
  Qv_EndFileRequest(handle);
  setenv("HOME", keptHome.c_str(), 1);
}

// The keyboard alone: a press in the path field, Tab to the name field,
// a name typed there and Return answer the request with that name.
TEST_F(Requests, ReturnInTheNameFieldReachedWithTabAnswers) {
  std::string drawer = root, file;
  ULONG published = 0;
  auto tags = qv::TagsFromWords(Qv_FileRequestHandlePtr, &published);
  RequestThread user([&] { return Qv_FileRequestPaths("Open", &drawer, &file, nullptr, 0, tags.data()); });
  const ULONG handle = Published([&] { return ULONG(__atomic_load_n(&published, __ATOMIC_ACQUIRE)); });
  ASSERT_NE(handle, 0u);
  const ULONG window = WindowOf(handle);
  ASSERT_NE(window, 0u);
  Window *host = Qv_WindowHostWindow(window);
  const ULONG nameField = ULONG(Qv_DoMethod(handle, Qv_GetFileRequesterNameEdit));
  // The path field sits just above the name field.
  const Qv_ObjectBox *box = LaidOutBox(nameField);
  const WORD x = WORD(box->X + box->Width - 4), y = WORD(box->Y - box->Height / 2 - 2);
  Qv_InjectButton(host, x, y, 1, TRUE, 0);
  Qv_InjectButton(host, x, y, 1, FALSE, qv::platform::kStateButton1);
  auto press = [&](ULONG keysym, ULONG character) {
    Qv_InjectKey(host, keysym, character, TRUE, 0);
    Qv_InjectKey(host, keysym, 0, FALSE, 0);
  };
  press(XK_Tab, 9);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return Qv_DoMethod(nameField, Qv_GetStringEditFocused) != 0; },
                                     kWindowLimit));
  for (char c : std::string("two.png")) press(ULONG(c), ULONG(c));
  press(XK_Return, '\r');
  EXPECT_EQ(user.Result(), 1u);
  EXPECT_EQ(drawer, root);
  EXPECT_EQ(file, "two.png");
  Qv_EndFileRequest(handle);
}

// A save into a folder the user may not write to is refused while the
// name can still be changed: a message box names the folder, and the
// request stays open with the name as typed.
TEST_F(Requests, SaveIntoAFolderThatCannotBeWrittenIsRefused) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser may write to every folder";
  const std::string locked = root + "/locked";
  ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
  for (const std::string &typed : {locked + "/new.png", std::string("new.png")}) {
    SCOPED_TRACE(typed);
    std::string drawer = typed[0] == '/' ? root : locked, file;
    ULONG published = 0;
    auto tags = qv::TagsFromWords(Qv_FileRequestHandlePtr, &published);
    RequestThread user(
        [&] { return Qv_FileRequestPaths("Save", &drawer, &file, nullptr, Qv_FileRequestSave, tags.data()); });
    const ULONG handle = Published([&] { return ULONG(__atomic_load_n(&published, __ATOMIC_ACQUIRE)); });
    ASSERT_NE(handle, 0u);
    ASSERT_NO_FATAL_FAILURE(Answer(handle, Qv_SetFileRequesterFile, reinterpret_cast<IPTR>(typed.c_str())));
    std::string said;
    EXPECT_TRUE(OkRefused(handle, locked + "\nYou do not have permission to save here.", &said)) << said;
    ASSERT_NO_FATAL_FAILURE(Answer(handle, Qv_FileRequesterChoice, Qv_ChoiceCancel));
    EXPECT_EQ(user.Result(), 0u);
    Qv_EndFileRequest(handle);
  }
  chmod(locked.c_str(), 0755);
}

// Two rows chosen as Ctrl presses would choose them, the field left as it
// was or, as a press fills it, naming a chosen row: both rows are the
// answer. A name typed over the field is the answer instead.
TEST_F(Requests, SeveralFilesChosenThroughAKeptHandle) {
  const struct {
    const char *field;  // null: left empty
    std::vector<std::string> answer;
  } cases[] = {{nullptr, {"three.png", "two.png"}},
               {"three.png", {"three.png", "two.png"}},
               {"one.png", {"one.png"}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.field ? c.field : "(empty field)");
    std::string drawer = root, file;
    ULONG published = 0;
    auto tags = qv::TagsFromWords(Qv_FileRequestHandlePtr, &published, Qv_SetListTreeMultiSelect, 1);
    RequestThread user([&] { return Qv_FileRequestPaths("Open", &drawer, &file, nullptr, 0, tags.data()); });
    const ULONG handle = Published([&] { return ULONG(__atomic_load_n(&published, __ATOMIC_ACQUIRE)); });
    ASSERT_NE(handle, 0u);
    ASSERT_NE(WindowOf(handle), 0u);
    Qv_FileEntryList *entries = dialogtest::FileRowsOf(handle);
    ASSERT_NE(entries, nullptr);
    {
      std::lock_guard<std::mutex> guard(entries->lock);
      ASSERT_EQ(entries->rows.size(), 3u);
      for (auto &r : entries->rows) r->selected = r->name != "one.png";
    }
    if (c.field) {
      ASSERT_NO_FATAL_FAILURE(Answer(handle, Qv_SetFileRequesterFile, reinterpret_cast<IPTR>(c.field)));
    }
    ASSERT_NO_FATAL_FAILURE(Answer(handle, Qv_FileRequesterChoice, Qv_ChoiceOk));
    EXPECT_EQ(user.Result(), 1u);
    std::vector<std::string> chosen;
    for (const char *name = Qv_GetFirstFileRequestSelection(handle); name;
         name = Qv_GetNextFileRequestSelection(handle, name))
      chosen.push_back(name);
    EXPECT_EQ(chosen, c.answer);
    const LONG live = LiveRequesters();
    Qv_EndFileRequest(handle);
    EXPECT_EQ(LiveRequesters(), live - 1);
  }
}

}  // namespace
