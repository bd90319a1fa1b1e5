// FTP profiles: the 648-byte file layout, refused files and names, and the
// "Send via FTP" requester's controls, Ok and profile buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Qv/CheckBox.h"
#include "Qv/StringEdit.h"
#include "host/dos/dos.h"
#include "shell/FTPUploadReq.h"
#include "shell/ftpprofile.h"
#include "tests/shell/shell_testutil.h"

namespace {

// Checks FTP profiles at three levels: encoded bytes in memory, files in a fresh temporary folder,
// and the requester driven through its controls. The plain tests send one sample record through
// encode, decode, save and load, and look at the raw bytes with small readers that don't depend on
// the record type. The requester tests work on program-wide state: accepting a requester writes
// the settings and the default profile's path, and building the next one reads them, so the
// fixture resets both before it builds its controls.
std::vector<unsigned char> FileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string &path, const std::vector<unsigned char> &bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// Stops at the first zero or after size bytes, so a text that fills its field without a terminator
// doesn't run on into the next field.
std::string Field(const Qv_FTPProfileBytes &bytes, std::size_t offset, std::size_t size) {
  const char *at = reinterpret_cast<const char *>(bytes.data()) + offset;
  return std::string(at, strnlen(at, size));
}

// Puts the number together lowest byte first, whatever the host's byte order: 04 03 02 01 in the
// file reads as 0x01020304. Each byte is widened before its shift, so a high top byte can't land
// in an int's sign bit.
ULONG Word(const Qv_FTPProfileBytes &bytes, std::size_t offset) {
  return ULONG(bytes[offset]) | ULONG(bytes[offset + 1]) << 8 | ULONG(bytes[offset + 2]) << 16 |
         ULONG(bytes[offset + 3]) << 24;
}

// The record starts zeroed, so ProfileName stays empty. Passive has four different bytes, which
// makes a wrong byte order show, and it differs from ShowListing, which makes swapped fields show.
FTPProfileRecord SampleProfile() {
  FTPProfileRecord p{};
  std::strcpy(p.ServerName, "ftp.example.org");
  std::strcpy(p.UserName, "mia");
  std::strcpy(p.Password, "s3cret");
  std::strcpy(p.RemoteDirectory, "/pub/pictures");
  std::strcpy(p.RemoteFileName, "sunset.jpg");
  p.ShowListing = 1;
  p.Passive = 0x01020304;
  return p;
}

// mkdtemp writes the real name over the X's, so it needs a writable array; the returned string is
// a copy that outlives it.
std::string ProfileScratchFolder() {
  char name[] = "/tmp/vc_ftp_XXXXXX";
  return mkdtemp(name);
}

TEST(FTPProfileFile, FieldsSitAtTheirOffsetsAndThePasswordIsNeverWritten) {
  const Qv_FTPProfileBytes bytes = Qv__EncodeFTPProfile(SampleProfile());
  EXPECT_EQ(Field(bytes, 0, 256), "ftp.example.org");
  EXPECT_EQ(Field(bytes, 256, 64), "mia");
  EXPECT_EQ(Field(bytes, 384, 256), "/pub/pictures");
  EXPECT_EQ(Word(bytes, 640), 1u);
  EXPECT_EQ(Word(bytes, 644), 0x01020304u);
  // The user name ends at 256 + 64 = 320 and the remote directory starts at 384; the 64 bytes
  // between must be zero although the sample has a password.
  for (std::size_t i = 320; i < 384; ++i) ASSERT_EQ(bytes[i], 0) << i;
  // Padding after each text is zeros.
  for (std::size_t i = std::strlen("ftp.example.org"); i < 256; ++i) ASSERT_EQ(bytes[i], 0) << i;
}

TEST(FTPProfileFile, FullWidthFieldsAreTerminatedAndOtherSizesRefused) {
  // With no zero byte anywhere, the decoder has to end each text itself: a 256-byte field keeps
  // 255 characters, a 64-byte one 63.
  std::vector<unsigned char> bytes(QvFTPProfileFileSize, 'x');
  FTPProfileRecord p = SampleProfile();
  ASSERT_TRUE(Qv__DecodeFTPProfile(&p, bytes.data(), bytes.size()));
  EXPECT_EQ(std::string(p.ServerName), std::string(255, 'x'));
  EXPECT_EQ(std::string(p.UserName), std::string(63, 'x'));
  EXPECT_EQ(std::string(p.RemoteDirectory), std::string(255, 'x'));
  EXPECT_STREQ(p.Password, "s3cret") << "the password never comes from a file";

  // Sizes 0, 647 and 649 are refused before the record is touched, so the sample's server name is
  // still there.
  for (std::size_t length : {std::size_t(0), QvFTPProfileFileSize - 1, QvFTPProfileFileSize + 1}) {
    std::vector<unsigned char> other(length, 'y');
    FTPProfileRecord q = SampleProfile();
    EXPECT_FALSE(Qv__DecodeFTPProfile(&q, other.data(), other.size())) << length;
    EXPECT_STREQ(q.ServerName, "ftp.example.org") << length;
  }
}

TEST(FTPProfileFile, SaveAndLoadRoundTripByPathAndRefuseBadNamesAndFiles) {
  const std::string folder = ProfileScratchFolder();
  // The file holds no profile name and the sample's is empty, so the name loaded below can only
  // come from the path's last part. The blank and the colon are allowed in it.
  const std::string path = folder + "/Studio: upload";
  FTPProfileRecord saved = SampleProfile();
  ASSERT_TRUE(Qv__SaveFTPProfile(&saved, path.c_str()));
  const std::vector<unsigned char> bytes = FileBytes(path);
  ASSERT_EQ(bytes.size(), QvFTPProfileFileSize);
  // The 6 is the length of "s3cret" without its terminator; search returns the end when the bytes
  // occur nowhere in the file.
  EXPECT_EQ(std::search(bytes.begin(), bytes.end(), saved.Password, saved.Password + 6), bytes.end());

  FTPProfileRecord loaded{};
  ASSERT_TRUE(Qv__LoadFTPProfile(&loaded, path.c_str()));
  EXPECT_STREQ(loaded.ProfileName, "Studio: upload");
  EXPECT_STREQ(loaded.ServerName, saved.ServerName);
  EXPECT_STREQ(loaded.UserName, saved.UserName);
  EXPECT_STREQ(loaded.RemoteDirectory, saved.RemoteDirectory);
  EXPECT_EQ(loaded.ShowListing, saved.ShowListing);
  EXPECT_EQ(loaded.Passive, saved.Passive);
  EXPECT_STREQ(loaded.Password, "");

  // A short or oversized file is refused whole.
  for (std::size_t length : {QvFTPProfileFileSize - 8, QvFTPProfileFileSize + 8}) {
    // At 648 - 8 = 640 bytes every text is complete and only the two numbers at 640 and 644 are
    // missing, yet the file is still refused.
    WriteBytes(folder + "/odd", std::vector<unsigned char>(length, 'z'));
    FTPProfileRecord kept = SampleProfile();
    EXPECT_FALSE(Qv__LoadFTPProfile(&kept, (folder + "/odd").c_str())) << length;
    EXPECT_STREQ(kept.ServerName, "ftp.example.org");
  }
  EXPECT_FALSE(Qv__LoadFTPProfile(&loaded, (folder + "/missing").c_str()));

  for (const char *name : {"", ".hidden", "a..b", "..", "tab\there", "del\x7f"}) {
    EXPECT_FALSE(Qv__ValidFTPProfileName(name)) << name;
    // The save checks the last part of the path by itself, so a caller that skips the name check
    // is refused too.
    EXPECT_FALSE(Qv__SaveFTPProfile(&saved, (folder + "/" + name).c_str())) << name;
  }
  EXPECT_TRUE(Qv__ValidFTPProfileName("Web server 2"));
}

class FTPRequesterTest : public shelltest::ProgramFixture {
 protected:
  void SetUp() override {
    shelltest::ProgramFixture::SetUp();
    // These resets must precede the build, which fills the controls from them: an empty default
    // path gives "Default Profile", and Passive 1 gives a ticked box.
    Qv_ImageBase->DefaultFTPProfile[0] = 0;
    Qv_GetFTPSettings() = Qv_FTPSettings{};
    Qv_GetFTPSettings().Passive = 1;
    ASSERT_TRUE(Qv__BuildFTPUploadReq(&state, "holiday.png"));
  }
  void TearDown() override {
    Qv_DisposeObject(state.Root);
    shelltest::ProgramFixture::TearDown();
  }
  static void Type(ULONG edit, const char *text) { Qv_DoMethod(edit, Qv_SetStringEditText, text); }
  static std::string Text(ULONG edit) {
    return reinterpret_cast<const char *>(Qv_DoMethod(edit, Qv_GetStringEditText));
  }
  FTPUploadStruct state{};
};

TEST_F(FTPRequesterTest, ControlsStartFromTheDefaults) {
  EXPECT_EQ(Text(state.ProfileNameEdit), "Default Profile");
  EXPECT_EQ(Text(state.RemoteFileNameEdit), "holiday.png");
  EXPECT_EQ(Qv_DoMethod(state.PassiveBox, Qv_GetCheckBoxState), 1);
  EXPECT_EQ(Qv_DoMethod(state.ListingBox, Qv_GetCheckBoxState), 0);
}

TEST_F(FTPRequesterTest, OneTrailingBlankIsTrimmedFromEachText) {
  Type(state.ServerEdit, "ftp.one.org ");
  // Two blanks show that just one is taken off: "two  " becomes "two ".
  Type(state.UserEdit, "two  ");
  Type(state.RemoteDirectoryEdit, "dir");
  Qv__ReadFTPGadgets(&state);
  EXPECT_STREQ(state.Profile.ServerName, "ftp.one.org");
  EXPECT_STREQ(state.Profile.UserName, "two ");
  EXPECT_STREQ(state.Profile.RemoteDirectory, "dir");
}

TEST_F(FTPRequesterTest, OkWithoutAProfileNameSavesUnderTheServerAndMakesItTheDefault) {
  // The edit starts as "Default Profile"; only an empty one makes the server name stand in as the
  // file's name.
  Type(state.ProfileNameEdit, "");
  Type(state.ServerEdit, "pictures.example.net");
  Type(state.PasswordEdit, "hunter2");
  // Both boxes are set opposite to their starting state, so the settings checked below must have
  // come from the controls.
  Qv_DoMethod(state.PassiveBox, Qv_SetCheckBoxState, 0);
  Qv_DoMethod(state.ListingBox, Qv_SetCheckBoxState, 1);
  ASSERT_TRUE(Qv__AcceptFTPUploadReq(&state));

  const Qv_FTPSettings &settings = Qv_GetFTPSettings();
  EXPECT_STREQ(settings.ServerName, "pictures.example.net");
  EXPECT_STREQ(settings.Password, "hunter2");
  EXPECT_STREQ(settings.RemoteFileName, "holiday.png");
  EXPECT_EQ(settings.Passive, 0u);
  EXPECT_EQ(settings.ShowListing, 1u);
  const std::string saved = Qv_ImageBase->DefaultFTPProfile;
  EXPECT_TRUE(saved.ends_with("/Prefs/FTP/pictures.example.net")) << saved;
  EXPECT_EQ(FileBytes(saved).size(), QvFTPProfileFileSize);

  // The next requester starts from that profile; the password is the one
  // typed in this run.
  FTPUploadStruct next{};
  ASSERT_TRUE(Qv__BuildFTPUploadReq(&next, ""));
  EXPECT_EQ(Text(next.ProfileNameEdit), "pictures.example.net");
  EXPECT_EQ(Text(next.ServerEdit), "pictures.example.net");
  EXPECT_EQ(Text(next.PasswordEdit), "hunter2");
  EXPECT_EQ(Qv_DoMethod(next.ListingBox, Qv_GetCheckBoxState), 1);
  // TearDown disposes only the fixture's own requester, so this second one is released here.
  Qv_DisposeObject(next.Root);
}

TEST_F(FTPRequesterTest, AnUnsafeProfileNameIsNotSavedAndTheDefaultStays) {
  // The name is not empty, so the server name doesn't replace it, and its ".." makes it invalid.
  // Accepting then returns false, though the settings have been taken over.
  Type(state.ProfileNameEdit, "../escape");
  Type(state.ServerEdit, "ftp.example.org");
  EXPECT_FALSE(Qv__AcceptFTPUploadReq(&state));
  EXPECT_STREQ(Qv_ImageBase->DefaultFTPProfile, "");
  EXPECT_STREQ(Qv_GetFTPSettings().ServerName, "ftp.example.org") << "the settings still apply";
}

TEST_F(FTPRequesterTest, NewProfileClearsTheFieldsAndKeepsTheProgramsPassiveFlag) {
  Type(state.ServerEdit, "old.example.org");
  Qv_DoMethod(state.ListingBox, Qv_SetCheckBoxState, 1);
  Qv_DoMethod(state.PassiveBox, Qv_SetCheckBoxState, 0);
  // The setting is 1 while the box shows 0, so a ticked box afterwards proves that the value came
  // from the settings and not from the old control.
  Qv_GetFTPSettings().Passive = 1;
  // Calls the event handler directly with the button as the source, passing the requester's state
  // as an integer-sized pointer.
  Qv__FTPUploadEventFunc(reinterpret_cast<IPTR>(&state), state.NewButton, 0, nullptr);
  EXPECT_EQ(Text(state.ProfileNameEdit), "New Profile");
  EXPECT_EQ(Text(state.ServerEdit), "");
  EXPECT_EQ(Qv_DoMethod(state.ListingBox, Qv_GetCheckBoxState), 0);
  EXPECT_EQ(Qv_DoMethod(state.PassiveBox, Qv_GetCheckBoxState), 1);
  EXPECT_EQ(Text(state.RemoteFileNameEdit), "holiday.png");
}

}  // namespace
