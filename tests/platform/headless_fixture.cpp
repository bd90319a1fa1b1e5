/*
 * Brings up the host kernel, the headless backend and the public screen around the whole test run,
 * and gives tests their windows and input. The open helpers empty a new window's port through
 * Drain, which turns port messages into plain Input copies that the search helpers then read.
 */
#include "headless_fixture.h"

#include <algorithm>

#include "host/exec/kernel.h"
#include "platform/headless.h"

namespace qvtest {
namespace {

class HeadlessEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(Qv_InitHostKernel());
    qv::headless::SetDesktop(800, 600, false);
    // The tests' expected positions rest on the 800 x 600 desktop set just before this.
    ASSERT_EQ(Qv_InitGraphicsBackend("headless"), 1u);
    ASSERT_NE(LockPubScreen(nullptr), nullptr);
  }
  void TearDown() override {
    cleanup_graphics();
    Qv_CleanupHostKernel();
  }
};

// Registered during static initialisation, before the tests run; googletest owns the object and
// deletes it.
const auto *gEnvironment = ::testing::AddGlobalTestEnvironment(new HeadlessEnvironment);

}  // namespace

std::vector<Input> Drain(Window *window, bool keepTicks) {
  EXPECT_TRUE(Qv_SyncWindow(window));
  std::vector<Input> inputs;
  while (Message *message = GetMsg(window->UserPort)) {
    auto *input = reinterpret_cast<QvIDCMPMessage *>(message);
    if (input->Class == QvIDCMP_IntuiTicks && !keepTicks) {
      FreeVec(input);
      continue;
    }
    // Copied out before the message is freed, so an Input outlives it.
    inputs.push_back({input->Class, input->Code, input->Qualifier, input->RefreshRect, Qv_IDCMPPressure(input),
                      input->MouseX, input->MouseY});
    FreeVec(input);
  }
  return inputs;
}

std::vector<ULONG> Classes(const std::vector<Input> &inputs) {
  std::vector<ULONG> classes;
  for (const Input &input : inputs) classes.push_back(input.cls);
  return classes;
}

const Input *Find(const std::vector<Input> &inputs, ULONG cls) {
  auto found = std::find_if(inputs.begin(), inputs.end(), [cls](const Input &input) { return input.cls == cls; });
  // Points into the caller's vector, so it must not outlive that vector or a change to it.
  return found == inputs.end() ? nullptr : &*found;
}

size_t Count(const std::vector<Input> &inputs, ULONG cls) {
  return size_t(std::count_if(inputs.begin(), inputs.end(), [cls](const Input &input) { return input.cls == cls; }));
}

Window *OpenFramed(int left, int top, int width, int height, ULONG flags) {
  // The frame comes on top of the inner size: 200 x 100 inside gives a 208 x 128 window.
  Window *window = OpenWindowTags(nullptr, QvWA_Left, left, QvWA_Top, top, QvWA_InnerWidth, width,
                                  QvWA_InnerHeight, height, QvWA_Flags, flags, QvWA_Title, "Test", QvTAG_Done);
  if (window) Drain(window);
  return window;
}

Window *OpenBorderless(int left, int top, int width, int height, ULONG flags) {
  Window *window = OpenWindowTags(nullptr, QvWA_Left, left, QvWA_Top, top, QvWA_Width, width, QvWA_Height, height,
                                  QvWA_Flags, flags | QvWFLG_PopUp, QvTAG_Done);
  if (window) Drain(window);
  return window;
}

}  // namespace qvtest

