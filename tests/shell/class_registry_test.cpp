// The application's class registry: its order, the classes it leaves out,
// agreement with the folders' lists, and clean-up after registrations that
// failed.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Qv/classes.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "shell/classes.h"

namespace {

// A set keeps each name once, so its size falls below the row count when a table lists a class
// twice. The table's order is lost here, so the order checks read the table itself.
std::set<std::string> NamesOf(const Qv_ClassRegistration *table, ULONG count) {
  std::set<std::string> names;
  for (ULONG i = 0; i < count; ++i) names.insert(table[i].Name);
  return names;
}

TEST(ClassRegistry, KeepsTheApplicationOrderGroupByGroup) {
  ULONG count = 0;
  const Qv_ClassRegistration *table = Qv_GetApplicationClassTable(&count);
  // Stops the test when the count differs, since the rows below read the table by index up to 215,
  // its last entry.
  ASSERT_EQ(count, 216u);
  EXPECT_EQ(NamesOf(table, count).size(), 216u) << "a class is listed twice";
  // The first and last class of each group, and the classes that come
  // before their superclass.
  const struct {
    ULONG index;
    const char *name;
  } rows[] = {{0, "VellichromePrefs"}, {1, "Image"},           {2, "ImageView"},      {10, "PageSetup"},
              {11, "AddColourMode"},   {82, "RootMode"},       {118, "MaxMode"},      {119, "RootMedia"},
              {121, "ImageMedia"},     {122, "ButtonTool"},    {136, "RootTool"},     {139, "TransformTool"},
              {140, "ButtonAction"},   {148, "RootAction"},    {157, "FrameAction"},  {158, "RootPlugin"},
              {160, "PluginContainer"}, {161, "PluginContainerWindow"}, {182, "VignettePlugin"},
              {183, "RootQVIO"},       {215, "ClipboardQVIO"}};
  // Each index is a fixed position, so a class added to a group shifts all that follow it: one
  // more mode before MaxMode would move RootMedia from 119 to 120 and the total to 217.
  for (const auto &row : rows) EXPECT_STREQ(table[row.index].Name, row.name) << row.index;

  ULONG startUpCount = 0;
  const Qv_ClassRegistration *startUp = Qv_GetStartUpClassTable(&startUpCount);
  ASSERT_EQ(startUpCount, 3u);
  EXPECT_STREQ(startUp[0].Name, "ImageIcon");
  EXPECT_STREQ(startUp[1].Name, "ImagePopUp");
  EXPECT_STREQ(startUp[2].Name, "NewImageReq");
}

TEST(ClassRegistry, EveryFolderListedClassIsRegisteredAndTheSixOutsidersAreNot) {
  ULONG count = 0, startUpCount = 0;
  const Qv_ClassRegistration *application = Qv_GetApplicationClassTable(&count);
  const Qv_ClassRegistration *startUpTable = Qv_GetStartUpClassTable(&startUpCount);
  std::set<std::string> registered = NamesOf(application, count);
  const std::set<std::string> startUp = NamesOf(startUpTable, startUpCount);
  registered.insert(startUp.begin(), startUp.end());
// Turns a list entry into a string literal with a trailing comma, so the folder lists, written one
// after another, join into a single array initializer.
#define QV_NAME_OF(Name) #Name,
  const char *folderListed[] = {QV_PREFS_CLASSES(QV_NAME_OF) QV_IMAGE_CLASSES(QV_NAME_OF)
                                    QV_DIALOG_CLASSES(QV_NAME_OF) QV_MODE_CLASSES(QV_NAME_OF)
                                        QV_MEDIA_CLASSES(QV_NAME_OF) QV_TOOL_CLASSES(QV_NAME_OF)
                                            QV_ACTION_CLASSES(QV_NAME_OF) QV_PANEL_CLASSES(QV_NAME_OF)
                                                QV_QVIO_CLASSES(QV_NAME_OF)};
#undef QV_NAME_OF
  for (const char *name : folderListed) EXPECT_TRUE(registered.count(name)) << name;
  // These names must be in neither table, as the set searched holds the application and start-up
  // names together.
  for (const char *outsider :
       {"ImageTreePlugin", "KeyingPlugin", "ActionGroup", "TransparencyAction", "SpiralBlurMode", "ToneMapMode"})
    EXPECT_FALSE(registered.count(outsider)) << outsider;
}

// A class that holds the panel base's class id, so that the panel base's
// registration fails.
constexpr qv::ClassInfo kSquatterInfo{.Name = "TestIdSquatter",
                                      .Super = "Group",
                                      .ClassID = 0x3E80000,
                                      .InstanceSize = sizeof(Qv_Object),
                                      .Do = Qv_DoPassThroughMethod};
using Squatter = qv::ClassOf<kSquatterInfo>;

TEST(ClassRegistry, CleanUpAfterFailedRegistrationsRemovesOnlyWhatWasRegistered) {
  Qv_GlobalData *gd = Qv_Init();
  ASSERT_NE(gd, nullptr);
  // The holder has to come before the application classes: the class id goes to whichever class
  // registers first, and that makes RootPlugin the one refused.
  ASSERT_EQ(Squatter::Init(gd), 1u);
  Qv_InitApplicationClasses(gd);
  EXPECT_EQ(Qv_FindClassFromName("RootPlugin"), nullptr) << "its class id is taken";
  // PluginContainer is row 160 and RootPlugin row 158, so finding it shows that a refused class
  // does not end the registration.
  EXPECT_NE(Qv_FindClassFromName("PluginContainer"), nullptr) << "the classes after it are registered";
  // ImageIcon is in the start-up table, so the one call covers that table as well as the
  // application's.
  EXPECT_NE(Qv_FindClassFromName("ImageIcon"), nullptr);
  // Never registered: no object of them by name.
  EXPECT_EQ(Qv_CreateObject("ToneMapMode"), 0u);
  EXPECT_EQ(Qv_CreateObject("RootPlugin"), 0u);

  Qv_CleanupApplicationClasses();
  EXPECT_EQ(Qv_FindClassFromName("PluginContainer"), nullptr);
  EXPECT_EQ(Qv_FindClassFromName("Image"), nullptr);
  EXPECT_EQ(Qv_FindClassFromName("ImageIcon"), nullptr);
  // RootPlugin and the holder share the class id 0x3E80000, so a clean-up that went by the id
  // alone would remove the wrong class.
  EXPECT_NE(Qv_FindClassFromName("TestIdSquatter"), nullptr) << "the panel base's clean-up left the holder";
  EXPECT_NE(Qv_FindClassFromName("Group"), nullptr);
  // A second clean-up finds nothing to remove.
  Qv_CleanupApplicationClasses();
  // The holder is in no table, so the test removes it itself, while the toolkit that Qv_Init set
  // up is still there.
  Squatter::Cleanup();
  Qv_CleanUp();
}

}  // namespace
