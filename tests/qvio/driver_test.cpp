// The load and save drivers, driven through the probe class that stands
// first in the class list.
#include <gtest/gtest.h>

#include <filesystem>

#include "Qv/LinkedList.h"
#include "Qv/main.h"
#include "host/exec/tags.h"
#include "qvio/qvio_testutil.h"

namespace {

using qviotest::LibraryFixture;
using qviotest::Probe;
using qviotest::Shown;

// Scripts a probe class to exercise the load and save drivers: a test assigns lambdas for
// identify, load or save, calls a QVIO_ function on a file in the scratch folder, then checks the
// result code, the returned buffer, the messages recorded in Shown() and the files left on disk.
// Within a test, lambdas and counters stay in force until they are set again, so its steps depend
// on their order. The test frees the buffers that loads return.
class Drivers : public LibraryFixture {
 protected:
  // Identify as a w x h grey image.
  static std::function<ULONG(QVIO_Header *)> Grey(ULONG w, ULONG h) {
    // Width and height are captured by value because the lambda is stored in the probe and runs
    // after Grey has returned. It describes the image but supplies no pixels.
    return [w, h](QVIO_Header *header) {
      header->buffer->width = w, header->buffer->height = h, header->buffer->depth = 8;
      header->buffer->type = QVIO_BUF_GREY8;
      return ULONG(QVIO_OK);
    };
  }
  QVIO_ImageBuffer *Load(const std::string &path, ULONG flags, ULONG *rc) {
    return QVIO_AutoLoadBufferA(path.c_str(), flags, rc, nullptr);
  }
  size_t FilesInScratch() const {
    return size_t(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()));
  }
};

TEST_F(Drivers, IdentifiesFromTheFirstBytes) {
  WriteFile(Path("empty"), "");
  ULONG rc = 0;
  EXPECT_EQ(Load(Path("empty"), 0, &rc), nullptr);
  EXPECT_EQ(rc, QVIO_BADDATA);  // an empty file is damaged, not unreadable
  EXPECT_EQ(Shown().texts.size(), 1u);

  WriteFile(Path("short"), std::string(99, 'a') + "z");
  Probe().identify = [](QVIO_Header *h) {
    // The file is 100 bytes with its z at index 99. Any part of the peek area beyond that has to
    // read as zero, so that stale bytes are not taken for file data.
    bool restZero = true;
    for (ULONG i = 100; i < h->peek_length; ++i) restZero &= h->peek[i] == 0;
    if (h->peek[99] != 'z' || !restZero || h->file_size != 100 || h->pref_float_type != QVIO_BUF_RGBFLOAT)
      return ULONG(QVIO_UNKNOWNFORMAT);
    return Grey(3, 2)(h);
  };
  Probe().load = [](QVIO_Header *h) {
    const UBYTE px[6] = {1, 2, 3, 4, 5, 6};
    return QVIO_SetBufferData(h->buffer, 0, 0, 3, 2, 3, QVIO_PIX_GREY8, px) ? ULONG(QVIO_OK) : ULONG(QVIO_BADDATA);
  };
  ULONG tagged = 0;
  const TagItem tags[] = {{QVIOA_Result, reinterpret_cast<IPTR>(&tagged)}, {QvTAG_Done, 0}};
  QVIO_ImageBuffer *b = QVIO_AutoLoadBufferA(Path("short").c_str(), 0, &rc, tags);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(rc, QVIO_OK);
  EXPECT_EQ(tagged, QVIO_OK);
  EXPECT_STREQ(b->header->loader_name, "Probe");
  EXPECT_EQ(b->header->peek, nullptr);
  // Row 1, column 2 of the 3 x 2 image is the sixth sample, hence 6. The offset uses
  // bytes_per_row, not 3, because a stored row may be longer than its samples.
  EXPECT_EQ(b->grey[b->bytes_per_row + 2], 6);
  QVIO_FreeBuffer(b);
}

TEST_F(Drivers, ImplausibleOrLeftoverSizesPassTheClassOn) {
  WriteFile(Path("f"), "data");
  // Identify answers OK, but the driver itself refuses a width of 70000, so the file ends up as an
  // unknown format.
  Probe().identify = Grey(70000, 10);
  ULONG rc = 0;
  EXPECT_EQ(Load(Path("f"), 0, &rc), nullptr);
  EXPECT_EQ(rc, QVIO_UNKNOWNFORMAT);
  EXPECT_EQ(Shown().texts.size(), 1u);
  EXPECT_EQ(Load(Path("f"), QVIO_LOAD_QUIET, &rc), nullptr);
  EXPECT_EQ(Shown().texts.size(), 1u);  // quiet: no message

  // Two candidates: the first leaves a size behind and declines; the second
  // answers OK without a size and must not be judged by the leftovers.
  const ULONG again = Qv_CreateObject("Text");
  // The new list entry carries the probe's label, so one load asks the probe twice. identifyCalls
  // already includes the running call: 1 is the first candidate, 2 the second.
  Qv_DoMethod(again, Qv_SetLabel, "Probe");
  Qv_DoMethod(global_->qvio_list, Qv_AddHead, again);
  Probe().identifyCalls = 0;
  Probe().identify = [](QVIO_Header *h) {
    if (Probe().identifyCalls == 1) {
      Grey(5, 5)(h);
      return ULONG(QVIO_UNKNOWNFORMAT);
    }
    return ULONG(QVIO_OK);
  };
  // If the first candidate's 5 x 5 survived into the second call, the bare OK there would pass for
  // a valid image and a buffer would come back.
  EXPECT_EQ(Load(Path("f"), QVIO_LOAD_QUIET, &rc), nullptr);
  EXPECT_EQ(Probe().identifyCalls, 2);
  EXPECT_EQ(rc, QVIO_UNKNOWNFORMAT);
}

TEST_F(Drivers, SilentStopInfoOnlyAndFailedLoads) {
  WriteFile(Path("f"), "data");
  ULONG rc = 0;
  Probe().identify = [](QVIO_Header *) { return ULONG(QVIO_SILENTSTOP); };
  EXPECT_EQ(Load(Path("f"), 0, &rc), nullptr);
  EXPECT_EQ(rc, QVIO_SILENTSTOP);
  EXPECT_TRUE(Shown().texts.empty());

  Probe().identify = Grey(4, 4);
  // An info-only load ends after identify: the buffer has its size but no pixel memory, and load
  // is not called.
  QVIO_ImageBuffer *info = Load(Path("f"), QVIO_LOAD_INFOONLY, &rc);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->grey, nullptr);
  EXPECT_EQ(info->width, 4u);
  EXPECT_EQ(Probe().loadCalls, 0);
  QVIO_FreeBuffer(info);

  Probe().load = [](QVIO_Header *) { return ULONG(QVIO_BADDATA); };
  EXPECT_EQ(Load(Path("f"), 0, &rc), nullptr);
  EXPECT_EQ(rc, QVIO_BADDATA);
  EXPECT_EQ(Shown().texts.size(), 1u);
  EXPECT_EQ(Load(Path("missing"), 0, &rc), nullptr);
  EXPECT_EQ(rc, QVIO_CANTOPEN);
  EXPECT_EQ(Load(dir_, QVIO_LOAD_QUIET, &rc), nullptr);  // a folder is no file to read
  EXPECT_EQ(rc, QVIO_CANTOPEN);
}

TEST_F(Drivers, OptionsRequesterCancelsOrIdentifiesAgain) {
  WriteFile(Path("f"), "data");
  // With an options panel, a full load asks the requester between identify and load. The answer 0
  // cancels and 1 goes on.
  Probe().loadOptionsPanel = 1;
  Probe().identify = Grey(4, 4);
  Shown().requesterAnswer = 0;
  ULONG rc = 0;
  EXPECT_EQ(Load(Path("f"), 0, &rc), nullptr);
  EXPECT_EQ(rc, QVIO_CANCELLED);
  EXPECT_TRUE(Shown().texts.empty());  // a cancel is never shown
  EXPECT_EQ(Shown().requesters, 1);

  // Ok: identify runs again and its size is judged again.
  Shown().requesterAnswer = 1;
  Probe().identifyCalls = 0;
  // The first identify gives 4 x 4 and passes, the one after the requester gives 70000 x 4. A size
  // refused that late ends in QVIO_BADDATA, not in QVIO_UNKNOWNFORMAT as after a first identify.
  Probe().identify = [](QVIO_Header *h) { return Grey(Probe().identifyCalls == 1 ? 4 : 70000, 4)(h); };
  QVIO_ImageBuffer *info = Load(Path("f"), QVIO_LOAD_INFOONLY, &rc);
  EXPECT_NE(info, nullptr) << "info only asks no options";
  QVIO_FreeBuffer(info);
  // The info-only load above used up call 1. Without this reset the next load would start at width
  // 70000 and fail before the requester.
  Probe().identifyCalls = 0;
  EXPECT_EQ(Load(Path("f"), 0, &rc), nullptr);
  EXPECT_EQ(Probe().identifyCalls, 2);
  EXPECT_EQ(rc, QVIO_BADDATA);
  EXPECT_EQ(Probe().loadCalls, 0);
}

TEST_F(Drivers, TemporaryReloadOnlyOfOwnFilesAndOnlyOnce) {
  WriteFile(Path("f"), "data");
  std::string made;
  // The first bytes tell the two files apart: the original becomes 8 x 8, the temporary one, which
  // starts with TEMP, 2 x 2. Width 2 in the load lambda therefore means that the reload has
  // arrived.
  Probe().identify = [](QVIO_Header *h) {
    if (std::memcmp(h->peek, "TEMP", 4) == 0) return Grey(2, 2)(h);
    return Grey(8, 8)(h);
  };
  Probe().load = [&made](QVIO_Header *h) {
    if (h->buffer->width == 2) return ULONG(QVIO_OK);
    if (!QVIO_MakeTempFile(h, "raw")) return ULONG(QVIO_WRITEERROR);
    made = h->temp_file;
    LibraryFixture::WriteFile(made, "TEMP");
    return ULONG(QVIO_RELOADTEMP);
  };
  ULONG rc = 0;
  QVIO_ImageBuffer *b = Load(Path("f"), 0, &rc);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->width, 2u);
  EXPECT_FALSE(std::filesystem::exists(made));
  QVIO_FreeBuffer(b);

  // Reloading a reload is refused (and its file still removed).
  Probe().identify = Grey(8, 8);
  // Both files are now 8 x 8, so loading the temporary one asks for yet another reload. The
  // variable made is overwritten each time and ends up naming the second file.
  EXPECT_EQ(Load(Path("f"), QVIO_LOAD_QUIET, &rc), nullptr);
  EXPECT_EQ(rc, QVIO_BADDATA);
  EXPECT_FALSE(std::filesystem::exists(made));

  // A name the library did not make is neither loaded nor deleted.
  const std::string victim = Path("victim");
  WriteFile(victim, "TEMP");
  Probe().load = [&victim](QVIO_Header *h) {
    // The name goes straight into temp_file, bypassing QVIO_MakeTempFile. The driver has to notice
    // that before it removes anything.
    std::snprintf(h->temp_file, sizeof h->temp_file, "%s", victim.c_str());
    return ULONG(QVIO_RELOADTEMP);
  };
  EXPECT_EQ(Load(Path("f"), QVIO_LOAD_QUIET, &rc), nullptr);
  EXPECT_EQ(rc, QVIO_BADDATA);
  EXPECT_TRUE(std::filesystem::exists(victim));
}

TEST_F(Drivers, PreviewPath) {
  WriteFile(Path("f"), "data");
  Probe().classFlags = QVIO_FLAG_FILEFORMAT | QVIO_FLAG_PREVIEW;
  Probe().identify = Grey(800, 600);
  // The full size reported through the tags comes from identify (800 x 600), the buffer's size
  // from this call (80 x 60). Setting preview_decoded tells the driver that load is not needed.
  Probe().identifyPreview = [](QVIO_Header *h) {
    Grey(80, 60)(h);
    h->buffer->preview_decoded = 1;
    return ULONG(QVIO_OK);
  };
  ULONG rc = 0, fullW = 0, fullH = 0, decoded = 0;
  const TagItem tags[] = {{QVIOA_FullWidth, reinterpret_cast<IPTR>(&fullW)},
                          {QVIOA_FullHeight, reinterpret_cast<IPTR>(&fullH)},
                          {QVIOA_PreviewLoaded, reinterpret_cast<IPTR>(&decoded)},
                          {QvTAG_Done, 0}};
  QVIO_ImageBuffer *b = QVIO_AutoLoadBufferA(Path("f").c_str(), QVIO_LOAD_PREVIEW, &rc, tags);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->width, 80u);
  EXPECT_EQ(fullW, 800u);
  EXPECT_EQ(fullH, 600u);
  EXPECT_EQ(decoded, 1u);
  EXPECT_EQ(Probe().loadCalls, 0);
  QVIO_FreeBuffer(b);

  // A preview the class cannot give falls back to the full image.
  Probe().identifyPreview = [](QVIO_Header *) { return ULONG(QVIO_UNKNOWNFORMAT); };
  b = QVIO_AutoLoadBufferA(Path("f").c_str(), QVIO_LOAD_PREVIEW, &rc, tags);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->width, 800u);
  EXPECT_EQ(Probe().loadCalls, 1);
  QVIO_FreeBuffer(b);
}

TEST_F(Drivers, LoadFromAnObjectTheCallerOwns) {
  Probe().identify = [](QVIO_Header *h) {
    // Without a file there is no stream, and pref_float_type stays zero, whereas a load from a
    // path sets it to QVIO_BUF_RGBFLOAT. Either one being set fails this identify.
    return h->stream || h->pref_float_type ? ULONG(QVIO_BADDATA) : Grey(3, 3)(h);
  };
  const ULONG object = Qv_CreateObject("ProbeQVIO");
  ULONG rc = 0;
  QVIO_ImageBuffer *b = QVIO_LoadBufferFromQVIOA(object, 0, &rc, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Probe().loadCalls, 1);
  QVIO_FreeBuffer(b);
  EXPECT_NE(Qv_GetObjectInstance(object), nullptr);  // not disposed by the driver
  Qv_DisposeObject(object);
}

TEST_F(Drivers, SavingNeverHarmsTheExistingFile) {
  const std::string target = Path("picture");
  WriteFile(target, "OLD");
  QVIO_ImageBuffer buffer{};
  // The saves below share this header, so the driver must not leave its own pointers in it: stream
  // and file_name are expected to be null again afterwards.
  QVIO_Header header{};
  header.buffer = &buffer;
  buffer.height = 10;
  ULONG quiet = QVIO_LOAD_QUIET;
  EXPECT_EQ(QVIO_SaveBufferA(&header, target.c_str(), "Nothing", 0, nullptr), QVIO_UNKNOWNFORMAT);
  EXPECT_EQ(Shown().texts.size(), 1u);
  EXPECT_EQ(QVIO_SaveBufferA(&header, target.c_str(), "../x", 0, &quiet), QVIO_UNKNOWNFORMAT);
  EXPECT_EQ(QVIO_SaveBufferA(nullptr, target.c_str(), "Probe", 0, nullptr), QVIO_BADDATA);

  // Four bytes are written before the failure is reported. They must not reach the target, and the
  // one file counted afterwards is the target itself.
  Probe().save = [](QVIO_Header *h) {
    QVIO_WriteData("HALF", 1, 4, h);
    return ULONG(QVIO_WRITEERROR);
  };
  EXPECT_EQ(QVIO_SaveBufferA(&header, target.c_str(), "Probe", 0, &quiet), QVIO_WRITEERROR);
  EXPECT_EQ(ReadFile(target), "OLD");
  EXPECT_EQ(FilesInScratch(), 1u);  // no half-written file left beside it

  // The class has to receive the caller's own buffer and a rows_per_step of 32, even though the
  // picture is only 10 rows high. A mismatch or short write turns into QVIO_BADDATA.
  Probe().save = [&buffer](QVIO_Header *h) {
    return h->buffer == &buffer && h->rows_per_step == 32 && QVIO_WriteData("NEW", 1, 3, h) == 3 ? ULONG(QVIO_OK)
                                                                                                 : ULONG(QVIO_BADDATA);
  };
  EXPECT_EQ(QVIO_SaveBufferA(&header, target.c_str(), "Probe", 0, nullptr), QVIO_OK);
  EXPECT_EQ(ReadFile(target), "NEW");
  EXPECT_EQ(FilesInScratch(), 1u);
  EXPECT_EQ(header.stream, nullptr);

  // A class that writes its own file gets the name and no stream.
  Probe().classFlags = QVIO_FLAG_FILEFORMAT | QVIO_FLAG_OWNFILE;
  Probe().save = [&target](QVIO_Header *h) {
    return !h->stream && h->file_name && target == h->file_name ? ULONG(QVIO_OK) : ULONG(QVIO_BADDATA);
  };
  // An object passed in by the caller stays the caller's, so the test disposes of it after the
  // save.
  const ULONG saver = Qv_CreateObject("ProbeQVIO");
  EXPECT_EQ(QVIO_SaveBufferA(&header, target.c_str(), "Probe", saver, nullptr), QVIO_OK);
  EXPECT_EQ(header.file_name, nullptr);
  Qv_DisposeObject(saver);
}

}  // namespace
