// The file requester on a real X server, over a temporary folder tree of
// pictures: its window opens with the folder tree and the thumbnails (JPEG
// and PNG files made by ImageMagick, tests/data/Files/make_hdr.sh, read and
// stored through the image I/O library), a press on a folder
// of the tree lists that folder, a press on a file puts its name in the
// name field, and a press on Ok answers the request with that folder and
// file. With $VC_SCREENSHOT set the screen is saved there (PPM).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Qv/DirTree.h"
#include "Qv/DirTreeNode.h"
#include "Qv/FileListEntry.h"
#include "Qv/FileListModel.h"
#include "Qv/FileRequest.h"
#include "Qv/FileRequester.h"
#include "Qv/ListTreeNode.h"
#include "Qv/Screen.h"
#include "Qv/StringEdit.h"
#include "Qv/ThumbnailDatabase.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Vls/Files/thumbnailcodec.h"
#include "Vls/Image.h"
#include "host/windows/windows.h"
#include "qvio/classes.h"
#include "qvio/qvio.h"
#include "support/stoppable_thread.h"
#include "x11_probe.h"

namespace {

std::string Fixture(const std::string &name) {
  return std::string(std::getenv("VC_TEST_DATA")) + "/Files/requester/" + name;
}

Qv_ObjectBox *BoxOf(ULONG o) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(o, Qv_GetObjectBox)); }

// The first object of the class below (and including) an object.
ULONG FindByClass(ULONG top, ULONG classId) {
  std::vector<ULONG> stack{top};
  while (!stack.empty()) {
    const ULONG o = stack.back();
    stack.pop_back();
    if (Qv_GetObjectClassID(o) == classId) return o;
    for (ULONG m = static_cast<ULONG>(Qv_DoMethod(o, Qv_GetFirstItem)); m;
         m = static_cast<ULONG>(Qv_DoMethod(o, Qv_GetNextItem, m)))
      stack.push_back(m);
  }
  return 0;
}

ULONG NodeTitled(ULONG group, const char *title) {
  for (ULONG n = static_cast<ULONG>(Qv_DoMethod(group, Qv_GetFirstItem)); n;
       n = static_cast<ULONG>(Qv_DoMethod(group, Qv_GetNextItem, n)))
    if (std::string(title) == Qv_WordToPtr<const char>(Qv_DoMethod(n, Qv_GetListNodeTitle))) return n;
  return 0;
}

template <class Done>
bool WaitFor(Done done, int ms = 10000) {
  for (int i = 0; i < ms / 20; ++i) {
    if (done()) return true;
    usleep(20000);
  }
  return done();
}

TEST(X11FileRequester, BrowsesAFolderTreeAndReturnsTheChosenFile) {
  char pattern[] = "/tmp/vc_x11req_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = pattern, pictures = root + "/Pictures", trips = pictures + "/Trips";
  for (const std::string &f : {pictures, trips, pictures + "/Archive", root + "/Documents", root + "/cache"})
    mkdir(f.c_str(), 0755);
  for (const char *name : {"autumn.jpg", "forest.png", "lake.jpg", "sunflower.png", "violet.jpg"})
    std::filesystem::copy_file(Fixture(name), pictures + "/" + name);
  for (const char *name : {"beach.jpg", "dunes.png"}) std::filesystem::copy_file(Fixture(name), trips + "/" + name);
  std::ofstream(pictures + "/notes.txt") << "not a picture";
  setenv("HOME", root.c_str(), 1);
  setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);

  Qv_GlobalData *gd = Qv_Init();
  ASSERT_NE(gd, nullptr);
  ASSERT_EQ(Qv_InitGraphicsBackend("x11"), 1u) << "no X display";
  ASSERT_TRUE(probe::Open());
  // The image side the thumbnail pass loads and saves through.
  ASSERT_EQ(Qv_InitImageClass(gd), 1u);
  QVIO_InitLibraryClasses(gd);
  ASSERT_NE(QVIO_Init(gd), nullptr);
  Qv_SetThumbnailCodec(Qv_GetImageFileThumbnailCodec());
  Qv_GetFileRequesterSettings().sortMode = Qv_SortByName;
  Qv_GetFileRequesterSettings().displayMode = Qv_FileListSmall;
  const ULONG screen = Qv_CreateObject("Screen", Qv_SetScreenTitle, "Vellichrome");
  ASSERT_NE(screen, 0u);
  Qv_DoMethod(screen, Qv_OpenObject);

  std::string drawer = pictures, file;
  ULONG nameEdit = 0;
  std::atomic<ULONG> result{0};
  auto tags = qv::TagsFromWords(Qv_GetFileRequesterNameEdit, &nameEdit);
  // Stopped when the test ends early, so that no failed check waits for it.
  testsupport::StoppableThread user(
      [&] { result = Qv_FileRequestPaths("Open Image", &drawer, &file, nullptr, 0, tags.data()); });

  ULONG requester = 0, window = 0;
  ASSERT_TRUE(WaitFor([&] {
    const ULONG field = __atomic_load_n(&nameEdit, __ATOMIC_ACQUIRE);
    if (field) requester = Qv_SearchHierachyForClassId(field, Qv_FileRequesterClassID);
    if (requester) window = Qv_SearchHierachyForClassId(requester, Qv_WindowClassID);
    return window && Qv_WindowHostWindow(window) && Qv_DoMethod(requester, Qv_GetFileRequesterScanState) == 2 &&
           Qv_DoMethod(requester, Qv_FileRequesterIdle);
  }));
  ASSERT_TRUE(Qv_SyncWindowObject(window, 5000));
  Window *host = Qv_WindowHostWindow(window);
  Screen *hostScreen = Qv_WordToPtr<Screen>(Qv_DoMethod(screen, Qv_GetHostScreen));
  ASSERT_TRUE(host && hostScreen);
  const int originX = hostScreen->LeftEdge + host->LeftEdge, originY = hostScreen->TopEdge + host->TopEdge;

  // The thumbnail of the first picture shows its colour in its cell.
  const ULONG fileList = FindByClass(requester, Qv_FileListEntryClassID);
  const ULONG tree = FindByClass(requester, Qv_DirTreeClassID);
  ASSERT_TRUE(fileList && tree);
  const Qv_ObjectBox *rows = BoxOf(fileList);
  // The cell is redrawn by the window's thread after the thumbnail is made;
  // on a busy machine that can come after the requester says it is idle.
  const bool thumbnailShown = WaitFor([&] {
    Qv_SyncWindowObject(window, 2000);
    for (int x = 10; x < 72; x += 2) {
      const uint32_t p = probe::RootPixel(originX + rows->X + x, originY + rows->Y + 28);
      if (((p >> 16) & 0xFF) > 150 && ((p >> 8) & 0xFF) < 110) return true;  // autumn's red
    }
    return false;
  });
  EXPECT_TRUE(thumbnailShown) << "no thumbnail in the first row";

  // The tree is open down to the drawer; a press on "Trips" lists it.
  const ULONG home = NodeTitled(tree, "Home");
  const ULONG picturesNode = NodeTitled(home, "Pictures");
  const ULONG tripsNode = NodeTitled(picturesNode, "Trips");
  ASSERT_NE(tripsNode, 0u);
  const Qv_ObjectBox *tb = BoxOf(tripsNode);
  probe::Click(originX + tb->X + 40, originY + tb->Y + 8, 1);
  ASSERT_TRUE(WaitFor([&] {
    const char *now = Qv_WordToPtr<const char>(Qv_DoMethod(requester, Qv_GetFileRequesterDrawer));
    return now && trips == now && Qv_DoMethod(requester, Qv_GetFileRequesterScanState) == 2 &&
           Qv_DoMethod(requester, Qv_FileRequesterIdle);
  }));
  ASSERT_TRUE(Qv_SyncWindowObject(window, 5000));

  // A press on the second row (dunes.png) names it. The name field belongs
  // to the window's thread: its text is copied there as it is set.
  struct Named {
    std::mutex lock;
    std::string text;
  } named;
  const IPTR nameNote = Qv_AddCallBackNotify(
      nameEdit, Qv_SetStringEditText, Qv_EveryValue,
      [](IPTR user, ULONG, ULONG, IPTR *values) {
        auto *seen = reinterpret_cast<Named *>(user);
        std::lock_guard<std::mutex> guard(seen->lock);
        seen->text = values[0] ? Qv_WordToPtr<const char>(values[0]) : "";
      },
      reinterpret_cast<IPTR>(&named));
  const Qv_ObjectBox *fb = BoxOf(fileList);
  const LONG rowHeight = fb->Height / 2;
  probe::Click(originX + fb->X + 100, originY + fb->Y + rowHeight + rowHeight / 2, 1);
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> guard(named.lock);
    return named.text == "dunes.png";
  }));
  Qv_RemoveNotify(nameEdit, nameNote);
  Qv_SyncWindowObject(window, 2000);  // the chosen row is drawn
  if (const char *path = std::getenv("VC_SCREENSHOT")) {
    const std::string folder = std::string(path).substr(0, std::string(path).rfind('/'));
    mkdir(folder.c_str(), 0755);
    EXPECT_TRUE(probe::SaveScreenshot(path));
  }

  // Ok answers the request with that folder and file.
  ULONG ok = 0;
  {
    // The Ok button is the framed label at the left of the last row.
    const ULONG part = Qv_GetRootPart(requester);
    (void)part;
    ULONG lastRow = 0;
    const ULONG group = static_cast<ULONG>(Qv_DoMethod(requester, Qv_GetLastItem));
    lastRow = group;
    ok = static_cast<ULONG>(Qv_DoMethod(lastRow, Qv_GetFirstItem));
  }
  ASSERT_NE(ok, 0u);
  const Qv_ObjectBox *ob = BoxOf(ok);
  probe::Click(originX + ob->X + ob->Width / 2, originY + ob->Y + ob->Height / 2, 1);
  ASSERT_TRUE(user.Join(std::chrono::seconds(30))) << "Ok did not answer the request";
  EXPECT_EQ(result, 1u);
  EXPECT_EQ(drawer, trips);
  EXPECT_EQ(file, "dunes.png");

  // The thumbnails were stored as JPEG files that the library reads back.
  Qv_ThumbnailDatabase *db = Qv_GetThumbnailDatabase();
  ASSERT_NE(db, nullptr);
  const ULONG folder = db->Find(pictures);
  ASSERT_NE(folder, 0u);
  Qv_LoadedPicture stored;
  ASSERT_EQ(Qv_GetImageFileThumbnailCodec()->Load(db->ThumbnailPath(folder, "autumn.jpg"), &stored), Qv_LoadDone);
  EXPECT_EQ(stored.picture->width, 160u);
  EXPECT_EQ(stored.picture->height, 100u);
  EXPECT_GT(stored.picture->pixels[50 * 160 + 4] & 0xFF, 150u) << "autumn's red";

  Qv_SetThumbnailCodec(nullptr);
  Qv_DisposeObject(screen);
  QVIO_Cleanup(gd);
  QVIO_CleanupLibraryClasses();
  Qv_CleanupImageClass();
  probe::Close();
  cleanup_graphics();
  Qv_CleanUp();
  std::system(("rm -rf '" + root + "'").c_str());
}

}  // namespace
