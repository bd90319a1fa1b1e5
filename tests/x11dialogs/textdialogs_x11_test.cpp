// The image information and "Send via FTP" requesters on a real X server:
// a field clicked and typed into takes the text, the server shows it drawn
// inside the field, and Ok's reading of the controls carries it over.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Qv/Pages.h"
#include "Qv/StringEdit.h"
#include "Vls/lib/record/image.h"
#include "dialog_window.h"
#include "heard_text.h"
#include "qvio/iptc.h"
#include "qvio/qvio_buffer.h"
#include "shell/FTPUploadReq.h"
#include "shell/ImageInfoReq.h"

namespace {

constexpr uint32_t kEmptyField = 0xFFFFFF;

// The text of a field nothing types into.
std::string EditText(ULONG edit) {
  Qv_DoMethod(edit, Qv_SyncStringEditText);
  const char *text = Qv_WordToPtr<const char>(Qv_DoMethod(edit, Qv_GetStringEditText));
  return text ? text : "";
}

// Clicks the edit, types the text and waits until the edit holds it; then
// fewer of the edit's pixels show its empty background.
void TypeInto(const x11dialog::Shown &shown, ULONG edit, const std::string &text) {
  const uint32_t background = kEmptyField;
  const int emptyPixels = shown.CountInside(edit, background);
  x11dialog::HeardText typed(edit);
  shown.Click(edit);
  shown.Sync();
  x11dialog::Shown::Type(text);
  ASSERT_TRUE(shelltest::WaitUntil([&] { return typed() == text; })) << typed();
  EXPECT_TRUE(shelltest::WaitUntil([&] { return shown.CountInside(edit, background) < emptyPixels - 20; }))
      << "the typed text is drawn in the field";
}

TEST(X11Dialogs, ImageInformationTakesATypedHeadline) {
  x11dialog::Program program;
  ASSERT_TRUE(program.Start()) << "no X display";
  auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(Qv_AllocImage(image, 32, 32, 24, 0));
  Qv_ImageInfoState state{};
  ASSERT_TRUE(Qv__BuildImageInfoReq(&state, image));
  const ULONG headline = state.edits[0];  // the credits page's first field
  {
    x11dialog::Shown shown(program.screen(), state.root, "Image Information", 290, 330);
    ASSERT_TRUE(shown.Ready());
    Qv_DoAsyncMethod(shown.window(), Qv_PostAsyncMethod, state.root, Qv_SetActivePage, 1, 0);
    // The credits page is drawn: its empty fields show white.
    ASSERT_TRUE(shelltest::WaitUntil([&] { return shown.InsideColour(headline) == kEmptyField; }));
    TypeInto(shown, headline, "harbour at dawn");
    shown.Screenshot("imageinfo");
    EXPECT_EQ(Qv__GadgetsToIPTC(&state), 1u);
    EXPECT_STREQ(image->iptc->headline, "harbour at dawn");
  }
  Qv__DisposeImageInfoReq(&state);
  Qv_DisposeImageObject(image);
}

TEST(X11Dialogs, SendViaFTPTakesATypedServer) {
  x11dialog::Program program;
  ASSERT_TRUE(program.Start()) << "no X display";
  FTPUploadStruct state{};
  ASSERT_TRUE(Qv__BuildFTPUploadReq(&state, "photo.jpg"));
  {
    x11dialog::Shown shown(program.screen(), state.Root, "Send via FTP", 320, 300);
    ASSERT_TRUE(shown.Ready());
    Qv_DoMethod(state.ServerEdit, Qv_SetStringEditText, "");
    ASSERT_TRUE(shelltest::WaitUntil([&] { return shown.InsideColour(state.ServerEdit) == kEmptyField; }));
    TypeInto(shown, state.ServerEdit, "ftp.example.org");
    shown.Screenshot("ftp");
    Qv__ReadFTPGadgets(&state);
    EXPECT_STREQ(state.Profile.ServerName, "ftp.example.org");
    EXPECT_EQ(EditText(state.RemoteFileNameEdit), "photo.jpg");
  }
  Qv_DisposeObject(state.Root);
}

}  // namespace
