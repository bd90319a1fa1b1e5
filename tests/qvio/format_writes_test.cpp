// A save whose data do not reach the disk answers QVIO_WRITEERROR, never
// success: every class that writes through the header's stream, on a device
// that is always full.
#include <cstdio>
#include <string>

#include "picture_testutil.h"
#include "Qv/main.h"

namespace {

class FormatWrites : public picturetest::FormatFixture {};

TEST_F(FormatWrites, AFullDiskIsReported) {
  for (const char *name : {"PICTQVIO", "XWDQVIO", "MentalRayMapQVIO", "MentalRayQVIO"}) {
    QVIO_ImageBuffer *b = QVIO_AllocBuffer(64, 64, 24, 0, QVIO_BUF_RGB8PLANAR, 0);
    ASSERT_NE(b, nullptr);
    b->header = static_cast<QVIO_Header *>(std::calloc(1, sizeof(QVIO_Header)));
    b->header->buffer = b;
    b->header->stream = std::fopen("/dev/full", "wb");
    ASSERT_NE(b->header->stream, nullptr);
    const ULONG object = Qv_CreateObject(name);
    EXPECT_EQ(Qv_DoMethod(object, Qv_QVIOSave, b->header), IPTR(QVIO_WRITEERROR)) << name;
    Qv_DisposeObject(object);
    std::fclose(b->header->stream);
    b->header->stream = nullptr;
    QVIO_FreeBuffer(b);
  }
}

}  // namespace
