#include "Tools/tool_testutil.h"

#include "Qv/Group.h"
#include "Vls/Tools/classes.h"
#include "Vls/lib/record/image.h"

namespace tooltest {

namespace {
void Announced(IPTR user, ULONG, ULONG, IPTR *values) {
  reinterpret_cast<std::vector<IPTR> *>(user)->push_back(values[0]);
}
}  // namespace

void ToolFixture::SetUp() {
  ActionFixture::SetUp();
  ASSERT_EQ(Qv_InitRootToolClass(Qv_GetGlobalData()), 1u);
  Qv_Image *root = NewImageWithLayer(8, 8, 24);
  ASSERT_NE(root, nullptr);
  Qv_ImageBase->RootImage = root;
  Qv_AddCallBackNotify(Qv_GetImageHandle(root), Qv_CurrentToolChanged, Qv_EveryValue, Announced,
                       reinterpret_cast<IPTR>(&announced));
  container = Qv_CreateObject("Group", QvTAG_Done);
  ASSERT_NE(container, 0u);
  Qv_ImageBase->ToolOptionsGroup = container;
}

void ToolFixture::TearDown() {
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) Qv_DisposeObject(*it);
  Qv_ImageBase->CurrentTool = 0;
  Qv_ImageBase->ToolOptionsGroup = 0;
  Qv_ImageBase->RootImage = nullptr;
  Qv_DisposeObject(container);
  Qv_CleanupRootToolClass();
  ActionFixture::TearDown();
}

ULONG ToolFixture::Keep(ULONG object) {
  if (object) kept.push_back(object);
  return object;
}

}  // namespace tooltest
