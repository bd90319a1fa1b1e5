// A layer's mode keeps every setting it declares through every way the
// program copies a mode: stored-object text, a native file opened again,
// undoing a later change of the layer's mode, and Image > Duplicate; an
// Adjust layer's exposure, saved natively and opened again, shows the same
// picture; and no class's setter reads another format than its getter
// writes, so that no attribute drifts in a copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/files_testutil.h"
#include "Qv/StoredText.h"
#include "Vls/Files/imagefiles.h"
#include "Vls/lib/compose/below.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/record/imagehistory.h"
#include "Vls/lib/record/imageids.h"
#include "modes/AdjustMode.h"
#include "modes/RootMode.h"
#include "modes/classes.h"
#include "modes/settings.h"
#include "qvio/native_testutil.h"
#include "support/class_rows.h"

namespace {

using filestest::DataFile;
using filestest::FilesFixture;
using filestest::PixelOf;
using qv::modes::Setting;

// The layer's mode once committed (as the next recomposite commits it).
ULONG CommittedMode(Qv_Image *layer) {
  Qv_DoLayerDoesntNeedsFixing(layer);
  return layer->mode;
}

// Values to try for a setting that holds `now`: halfway to the panel's
// ends first (leaving room for a setting this one bounds), then the ends,
// then near `now`. The first that the mode keeps as something other than
// what it held is the one copied.
std::vector<double> OtherValues(const Setting &s, double now) {
  return {(s.initial + s.panel_max) / 2, (s.initial + s.panel_min) / 2, s.panel_max, s.panel_min, s.max, s.min,
          now + 1, now - 1, now / 2};
}

class ModeSettingsCopy : public FilesFixture {
 protected:
  // A picture opened from a file, its first layer given the mode `name`.
  Qv_Image *OpenWithMode(const std::string &name, Qv_Image **layer) {
    Qv_Image *image = Qv__LoadImageA(DataFile("flat.png").c_str(), nullptr, 0, Qv_LoadNoView, nullptr);
    if (!image || !image->current_layer) return image;
    *layer = image->current_layer;
    Qv_DoImageMethod(*layer, Qv_SetLayerMode, name.c_str());
    return image;
  }

  // Every setting the class `cls` declares set to another value than it
  // had, on a layer's mode; then each setting as the getters answer it on
  // the mode copied each way.
  void CheckClass(const std::string &cls, const Setting *table) {
    const std::string name = cls.substr(0, cls.size() - 4);  // "AdjustMode": "Adjust"
    Qv_Image *layer = nullptr;
    Qv_Image *image = OpenWithMode(name, &layer);
    ASSERT_TRUE(image && layer);
    const ULONG mode = CommittedMode(layer);
    ASSERT_EQ(Qv_GetObjectClassID(mode), Qv_FindClassFromName(cls.c_str())->ClassID) << "the layer takes the mode";
    // The settings the panel shows first: one that is not shown may be one
    // the others are held by (a scale), which moves them along with it.
    std::vector<const Setting *> settings;
    for (const Setting *s = table; s && s->setter; ++s)
      if (s->look != qv::modes::Look::Hidden) settings.push_back(s);
    for (const Setting *s = table; s && s->setter; ++s)
      if (s->look == qv::modes::Look::Hidden) settings.push_back(s);
    for (const Setting *s : settings) {
      const IPTR before = Qv_DoMethod(mode, s->getter);
      IPTR now = before;
      for (double value : OtherValues(*s, qv::modes::SettingValue(*s, before))) {
        if (value < s->min || value > s->max) continue;
        Qv_DoMethod(mode, s->setter, qv::modes::SettingWord(*s, value));
        now = Qv_DoMethod(mode, s->getter);
        if (now != before) break;
      }
      EXPECT_NE(now, before) << "setter " << s->setter << ": no other value is kept";
    }
    std::vector<IPTR> kept;
    for (const Setting *s : settings) kept.push_back(Qv_DoMethod(mode, s->getter));
    const auto expectKept = [&](ULONG copy, const char *way) {
      ASSERT_NE(copy, 0u) << way;
      for (size_t i = 0; i < settings.size(); ++i)
        EXPECT_EQ(Qv_DoMethod(copy, settings[i]->getter), kept[i]) << "setter " << settings[i]->setter << " " << way;
    };

    // Stored text.
    ULONG size = 0;
    STRPTR text = Qv_StoreObjectToBuffer(mode, &size, 0);
    ASSERT_NE(text, nullptr);
    const ULONG read = Qv_CreateObjectsFromString(text);
    expectKept(read, "through stored text");
    Qv_DisposeObject(read);
    Qv_FreeStoredObjectBuffer(text);

    // Image > Duplicate.
    Qv_Image *duplicate = Qv__CopyImage(image, 0);
    ASSERT_NE(duplicate, nullptr);
    Qv_Image *copied_layer = first_layer(duplicate);
    expectKept(copied_layer ? CommittedMode(copied_layer) : 0, "on Image > Duplicate");
    Qv_DisposeImageObject(duplicate);

    // Saved in the native format and opened again.
    const std::string path = Path("copy.vls");
    ASSERT_EQ(nativetest::SaveNative(image, path), QVIO_OK);
    Qv_Image *reopened = Qv__LoadImageA(path.c_str(), nullptr, 0, Qv_LoadNoView, nullptr);
    ASSERT_NE(reopened, nullptr);
    Qv_Image *reopened_layer = first_layer(reopened);
    ASSERT_NE(reopened_layer, nullptr);
    EXPECT_STREQ(reopened_layer->mode_name, name.c_str());
    expectKept(CommittedMode(reopened_layer), "in the native file opened again");
    Qv_DisposeImageObject(reopened);

    // Another mode chosen, then undone.
    Qv_DoImageMethod(layer, Qv_SetLayerMode, name == "Negative" ? "Multiply" : "Negative");
    CommittedMode(layer);
    Qv__UndoHistoryAction(image, 0, 0);
    EXPECT_STREQ(layer->mode_name, name.c_str());
    expectKept(CommittedMode(layer), "when a later mode is undone");
    Qv_DisposeImageObject(image);
  }
};

TEST_F(ModeSettingsCopy, EveryDeclaredSettingSurvivesEveryCopy) {
  const std::vector<std::string> classes = {QV_MODE_CLASSES(QV_CLASS_NAME)};
  for (const std::string &cls : classes) {
    const ULONG probe = Qv_CreateObject(cls.c_str());
    ASSERT_NE(probe, 0u) << cls;
    const auto *table = Qv_WordToPtr<const Setting>(Qv_DoMethod(probe, Qv_GetModeSettings));
    Qv_DisposeObject(probe);
    if (!table || !table->setter) continue;
    SCOPED_TRACE(cls);
    CheckClass(cls, table);
  }
}

// Exposure +30 on an Adjust layer over a picture: the native file opened
// again shows the same picture, and the layer's exposure is 30.
TEST_F(ModeSettingsCopy, AnAdjustLayersExposureComesBackFromItsNativeFile) {
  Qv_Image *layer = nullptr;
  Qv_Image *image = OpenWithMode("Adjust", &layer);
  ASSERT_TRUE(image && layer);
  const ULONG mode = CommittedMode(layer);
  Qv_DoMethod(mode, Qv_SetAdjustExposure, Qv_FloatToULONG(30.0f));
  Qv_DoImageMethod(image, Qv_FillLayer, layer);
  Qv_FullProcessImage(image);
  const auto picture = [](const Qv_Image *shown) {
    std::vector<float> out;
    for (int c = 0; c < 3; ++c)
      for (ULONG y = 0; y < shown->height; ++y)
        for (ULONG x = 0; x < shown->width; ++x) out.push_back(PixelOf(shown, c, x, y));
    return out;
  };
  const std::vector<float> adjusted = picture(image);
  const std::string path = Path("adjusted.vls");
  ASSERT_EQ(nativetest::SaveNative(image, path), QVIO_OK);
  Qv_Image *reopened = Qv__LoadImageA(path.c_str(), nullptr, 0, Qv_LoadNoView, nullptr);
  ASSERT_NE(reopened, nullptr);
  Qv_Image *reopened_layer = first_layer(reopened);
  ASSERT_NE(reopened_layer, nullptr);
  EXPECT_EQ(Qv_ULONGToFloat(ULONG(Qv_DoMethod(CommittedMode(reopened_layer), Qv_GetAdjustExposure))), 30.0f);
  Qv_FullProcessImage(reopened);
  EXPECT_EQ(picture(reopened), adjusted);
  Qv_DisposeImageObject(reopened);
  Qv_DisposeImageObject(image);
}

// Every setter of every class the program registers reads its value in
// the format its getter writes it: a copy hands the getter's word to the
// setter as it stands, and stored text is written by the one and read by
// the other.
TEST_F(ModeSettingsCopy, EverySetterReadsTheFormatItsGetterWrites) {
  ULONG pairs = 0;
  for (const Qv_Class *c = Qv_GetGlobalData()->FirstClass; c; c = c->Succ)
    for (const Qv_Method *setter = c->Methods; setter && setter->MethodID; ++setter) {
      if (!(setter->Kind & Qv_MethodSetter) || !setter->PairedID) continue;
      const Qv_Method *getter = Qv_FindMethodFromId(c, setter->PairedID);
      if (!getter || !(getter->Kind & (Qv_MethodGetter | Qv_MethodStoredGetter))) continue;
      ++pairs;
      EXPECT_EQ(setter->ReadFormat, getter->WriteFormat) << c->Name << ": " << setter->Name << " and " << getter->Name;
    }
  EXPECT_GT(pairs, 0u) << "the classes are registered";
}

}  // namespace
