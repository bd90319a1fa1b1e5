// The shipped media presets: the list restores one named entry per preset
// file, each with its 48 x 48 face first; every preset restores to a
// medium, together they cover the media classes, and choosing one in the
// media panel makes it the global medium and shows its face; the active
// image paints with it as soon as the choice returns.
#include <gtest/gtest.h>

#include <dirent.h>

#include <set>
#include <string>
#include <vector>

#include "Qv/BitMap.h"
#include "Qv/PopUp.h"
#include "Qv/StoredText.h"
#include "Vls/PlugIns/MediaPlugin.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "host/dos/dos.h"
#include "host/graphics/rastport.h"
#include "media/RootMedia.h"
#include "tests/shell/shell_testutil.h"
#include "tests/support/thread_mark.h"

namespace {

class MediaPresetsTest : public shelltest::ProgramFixture {
 protected:
  void TearDown() override {
    for (ULONG o : made) Qv_DisposeObject(o);
    shelltest::ProgramFixture::TearDown();
  }
  ULONG Restore(const std::string &name) {
    char path[QvMAX_PATH];
    if (!Qv_GetDataPath(name.c_str(), path)) return 0;
    const ULONG object = Qv_RestoreObjectFromDisk(path);
    if (object) made.push_back(object);
    return object;
  }
  // The preset names the presets folder holds.
  static std::set<std::string> PresetFiles() {
    std::set<std::string> names;
    char folder[QvMAX_PATH];
    if (!Qv_GetDataPath("Data/Media/Presets", folder)) return names;
    DIR *dir = opendir(folder);
    if (!dir) return names;
    const std::string suffix = ".QvStr";
    while (const dirent *e = readdir(dir)) {
      const std::string file = e->d_name;
      if (file.size() > suffix.size() && file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0)
        names.insert(file.substr(0, file.size() - suffix.size()));
    }
    closedir(dir);
    return names;
  }
  // The named entries of a list, depth first.
  static void Entries(ULONG list, std::vector<ULONG> *out) {
    for (ULONG m = ULONG(Qv_DoMethod(list, Qv_GetFirstItem)); m; m = ULONG(Qv_DoMethod(list, Qv_GetNextItem, m))) {
      if (Qv_WordToPtr<const char>(Qv_DoMethod(m, Qv_GetObjectName))) out->push_back(m);
      else Entries(m, out);
    }
  }
  // The menu's entry of that preset, or 0.
  static ULONG EntryOf(ULONG menu, const std::string &name) {
    std::vector<ULONG> entries;
    Entries(ULONG(Qv_DoMethod(menu, Qv_GetPopUpContent)), &entries);
    for (ULONG e : entries)
      if (Qv_WordToPtr<const char>(Qv_DoMethod(e, Qv_GetObjectName)) == name) return e;
    return 0;
  }
  std::vector<ULONG> made;
};

TEST_F(MediaPresetsTest, ListHasAFaceForEveryPresetAndThePresetsCoverTheMediaClasses) {
  const std::set<std::string> files = PresetFiles();
  ASSERT_GE(files.size(), 6u);
  const ULONG list = Restore("Data/Media/List.QvStr");
  ASSERT_NE(list, 0u);
  std::vector<ULONG> entries;
  Entries(list, &entries);
  std::set<std::string> listed;
  for (ULONG entry : entries) {
    const std::string name = Qv_WordToPtr<const char>(Qv_DoMethod(entry, Qv_GetObjectName));
    SCOPED_TRACE(name);
    EXPECT_TRUE(listed.insert(name).second) << "listed twice";
    const ULONG face = ULONG(Qv_DoMethod(entry, Qv_GetFirstItem));
    ASSERT_EQ(Qv_GetObjectClassID(face), Qv_BitMapClassID);
    const auto *picture = Qv_WordToPtr<const BitMap>(Qv_DoMethod(face, Qv_GetBitMapDisplay));
    ASSERT_NE(picture, nullptr) << "no picture read";
    EXPECT_EQ(picture->Width, 48);
    EXPECT_EQ(picture->Rows, 48);
  }
  EXPECT_EQ(listed, files);

  // Every preset is a medium; together they use every media class.
  const std::set<ULONG> classes{QvClassID_RootMedia, QvClassID_AirBrushMedia, QvClassID_ImageMedia};
  std::set<ULONG> used;
  for (const std::string &name : files) {
    SCOPED_TRACE(name);
    const ULONG medium = Restore("Data/Media/Presets/" + name + ".QvStr");
    ASSERT_NE(medium, 0u);
    EXPECT_TRUE(classes.count(Qv_GetObjectClassID(medium))) << std::hex << Qv_GetObjectClassID(medium);
    used.insert(Qv_GetObjectClassID(medium));
    const LONG size = Qv_WordToLONG(Qv_DoMethod(medium, Qv_GetMediaSize));
    EXPECT_GE(size, 1);
    EXPECT_LE(size, 250);
    EXPECT_GT(Qv_DoMethod(medium, Qv_GetMediaPressure), 0u);
  }
  EXPECT_EQ(used, classes);
}

// The settings of a few presets, read back as the medium the program
// paints with once the preset is chosen by name.
TEST_F(MediaPresetsTest, ChoosingAPresetByNameLoadsItsSettings) {
  struct Case {
    const char *name;
    ULONG classId;
    ULONG getter;
    LONG value;
  } cases[] = {
      {"Pencil", QvClassID_RootMedia, Qv_GetMediaSize, 2},
      {"Chalk", QvClassID_RootMedia, Qv_GetMediaJitter, 60},
      {"Smudge", QvClassID_RootMedia, Qv_GetMediaSmearMode, 1},
      {"SoftAirBrush", QvClassID_AirBrushMedia, Qv_GetMediaPressure, 24},
      {"PictureStamp", QvClassID_ImageMedia, Qv_GetMediaImageMode, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Qv_DoImageMethod(Qv_ImageBase->RootImage, Qv_SetGlobalImageMediaName, c.name);
    EXPECT_STREQ(Qv_ImageBase->DefaultMediaName, c.name);
    const ULONG medium = Qv_ImageBase->GlobalMedia;
    ASSERT_NE(medium, 0u);
    EXPECT_EQ(Qv_GetObjectClassID(medium), c.classId);
    EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(medium, c.getter)), c.value);
  }
  // A name that is no plain file name loads nothing.
  const ULONG before = Qv_ImageBase->GlobalMedia;
  Qv_DoImageMethod(Qv_ImageBase->RootImage, Qv_SetGlobalImageMediaName, "../Presets/Pencil");
  EXPECT_EQ(Qv_ImageBase->GlobalMedia, before);
}

TEST_F(MediaPresetsTest, MediaPanelChoiceSetsTheMediumAndShowsItsFace) {
  const ULONG panel = Qv_CreateObject("MediaPlugin");
  ASSERT_NE(panel, 0u);
  made.push_back(panel);
  const ULONG menu = Qv_GetMediaControl(panel, Qv_MediaMenu);
  ASSERT_NE(menu, 0u);
  std::vector<ULONG> entries;
  Entries(ULONG(Qv_DoMethod(menu, Qv_GetPopUpContent)), &entries);
  ASSERT_FALSE(entries.empty());
  const ULONG pencil = EntryOf(menu, "Pencil");
  ASSERT_NE(pencil, 0u);

  // The face shows the current preset's picture.
  std::vector<ULONG> faces;
  shelltest::CollectByClass(menu, Qv_BitMapClassID, &faces);
  ASSERT_FALSE(faces.empty());
  const ULONG face = faces.front();
  const ULONG pencilFace = ULONG(Qv_DoMethod(pencil, Qv_GetFirstItem));
  const auto *shown = Qv_WordToPtr<const BitMap>(Qv_DoMethod(face, Qv_GetBitMapDisplay));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->Width, 48);
  EXPECT_NE(Qv_DoMethod(face, Qv_GetBitMapDisplay), Qv_DoMethod(pencilFace, Qv_GetBitMapDisplay));

  // The choice goes to the root image (no image is active) on its thread,
  // and the panel follows it.
  Qv_DoNotify(menu, Qv_ClosePopUp, pencil);
  ASSERT_TRUE(shelltest::WaitUntil([] {
    char chosen[sizeof Qv_ImageBase->DefaultMediaName];
    Qv_CopyDefaultMediaName(Qv_ImageBase, chosen, sizeof chosen);
    return std::string(chosen) == "Pencil";
  }));
  ASSERT_TRUE(shelltest::WaitUntil([&] {
    return Qv_DoMethod(face, Qv_GetBitMapDisplay) == Qv_DoMethod(pencilFace, Qv_GetBitMapDisplay);
  }));
}

// A preset chosen while the active image's thread is busy (a long step):
// the image paints with it as soon as the choice returns, so that a stroke
// the user begins right after it (in the view, on its own thread) paints
// with the preset from its first dab.
TEST_F(MediaPresetsTest, TheActiveImagePaintsWithAChosenPresetAtOnce) {
  const ULONG panel = Qv_CreateObject("MediaPlugin");
  ASSERT_NE(panel, 0u);
  made.push_back(panel);
  const ULONG menu = Qv_GetMediaControl(panel, Qv_MediaMenu);
  const ULONG chalk = EntryOf(menu, "Chalk");
  ASSERT_NE(chalk, 0u);
  auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image, QvTAG_Done));
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(Qv_AllocImage(image, 8, 6, 24, 0));
  Qv_DoImageMethod(image, Qv_AddImageToListMethod);
  Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 8, 6, 8);
  Qv_DoImageMethod(Qv_ImageBase->RootImage, Qv_SetActiveImage, image);
  ASSERT_TRUE(testutil::ImageThreadReached(image, 10000));
  ASSERT_STRNE(image->media_name, "Chalk");
  std::string painting;
  {
    testutil::ImageThreadGate busy(image);
    ASSERT_TRUE(busy.Posted());
    Qv_DoNotify(menu, Qv_ClosePopUp, chalk);
    painting = image->media_name;
  }
  EXPECT_EQ(painting, "Chalk") << "the image still painted with the medium before the choice";
  ASSERT_TRUE(testutil::ImageThreadReached(image, 10000));
  EXPECT_STREQ(image->media_name, "Chalk");
  EXPECT_EQ(ULONG(image->media), Qv_ImageBase->GlobalMedia);
  Qv_DisposeImageObject(image);
}

}  // namespace
