// The paint media tests: the object system, the Image class, the mode
// classes (the paint layers' colours, and the blur that softens a brush
// where it is built) and the media classes registered for one test; media
// and records made by a test are disposed with it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Vls/image_testutil.h"
#include "Vls/lib/record/imageids.h"
#include "host/windows/idcmp.h"
#include "media/classes.h"
#include "media/mediaengine.h"
#include "modes/classes.h"
#include "tests/support/class_rows.h"

namespace mediatest {

class MediaFixture : public imgtest::ImageClassFixture {
 protected:
  void SetUp() override {
    imgtest::ImageClassFixture::SetUp();
    rows_ = Rows();
    Qv_RunClassInits(rows_.data(), ULONG(rows_.size()), Qv_GetGlobalData(), FALSE);
    ASSERT_NE(Qv_FindClassFromName("RootMedia"), nullptr);
  }
  void TearDown() override {
    for (ULONG m : media_) Qv_DisposeObject(m);
    for (Qv_Image *image : images_) Qv_DisposeImageObject(image);
    FinishPendingWork();
    Qv_RunClassCleanups(rows_.data(), ULONG(rows_.size()));
    imgtest::ImageClassFixture::TearDown();
  }

  static bool HasBlur() { return Qv_FindClassFromName("GaussianBlurMode") != nullptr; }

  ULONG Medium(const char *class_name = "RootMedia") {
    const ULONG m = Qv_CreateObject(class_name);
    if (m) media_.push_back(m);
    return m;
  }
  // The RootMedia part of a medium (unpinned at once: the test owns it).
  static Qv_RootMediaObject *Part(ULONG medium) {
    Qv_RootMediaObject *part = Qv_LockMediaPart(medium);
    if (part) Qv_UnlockObjectInstance(&part->header);
    return part;
  }
  Qv_Image *Keep(Qv_Image *image) {
    if (image) images_.push_back(image);
    return image;
  }
  // A paint layer record of its own (kind 1), 8-bit or float coverage.
  Qv_Image *Coverage(ULONG w, ULONG h, ULONG depth) { return Keep(NewImage(QvImageKind_PaintLayer, w, h, depth)); }
  // A top-level image of the depth with a paint layer of its size.
  Qv_Image *ImageWithLayer(ULONG w, ULONG h, ULONG depth, Qv_Image **layer) {
    Qv_Image *image = Keep(NewImage(QvImageKind_Image, w, h, depth));
    if (!image) return nullptr;
    *layer = reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, w, h,
                                                             depth == 24 || depth == 8 ? 8 : 32));
    return image;
  }

  static void Draw(ULONG medium, ULONG op, Qv_Image *image, Qv_Image *layer, LONG button, ULONG flags, LONG x0,
                   LONG y0, LONG x1, LONG y1, const QvTabletData *tablet) {
    Qv_MediaDrawMsg msg{op, image, layer, ULONG(button), flags, x0, y0, x1, y1, 0, 0, tablet};
    Qv_DoMethod(medium, Qv_DrawMedia, &msg);
  }
  static void Dab(ULONG medium, Qv_Image *image, Qv_Image *layer, LONG button, LONG x, LONG y,
                  const QvTabletData *tablet = nullptr, ULONG flags = 0) {
    Draw(medium, Qv_MediaDab, image, layer, button, flags, x, y, 0, 0, tablet);
  }
  static void Line(ULONG medium, Qv_Image *image, Qv_Image *layer, LONG button, LONG x0, LONG y0, LONG x1,
                   LONG y1, ULONG flags = QvMediaDraw_Continue, const QvTabletData *tablet = nullptr) {
    Draw(medium, Qv_MediaLine, image, layer, button, flags, x0, y0, x1, y1, tablet);
  }
  static void EndStroke(ULONG medium, Qv_Image *image, Qv_Image *layer) {
    Draw(medium, Qv_MediaDab, image, layer, 0, 0, 0, 0, 0, 0, nullptr);
  }

  // A pen sample of the pressure (0..255).
  struct Pen {
    QvTabletData data{};
    explicit Pen(ULONG pressure) {
      data.td_Tags[0].ti_Tag = QvTABLETA_Pressure;
      data.td_Tags[0].ti_Data = IPTR(pressure << 24);
      data.td_Tags[1].ti_Tag = QvTAG_Done;
      data.td_TagList = data.td_Tags;
    }
  };

 private:
  static std::vector<Qv_ClassRegistration> Rows() {
    return testsupport::ApplicationClassRows(
        {QV_MODE_CLASSES(QV_CLASS_NAME) QV_MEDIA_CLASSES(QV_CLASS_NAME) "BlurMode", "GaussianBlurMode"});
  }
  std::vector<Qv_ClassRegistration> rows_;
  std::vector<ULONG> media_;
  std::vector<Qv_Image *> images_;
};

}  // namespace mediatest
