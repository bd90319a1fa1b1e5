// Scenarios: the whole program on a private X server, worked as a user
// works it, every input by XTest.
//
// Usage (tests/<folder>/CMakeLists.txt registers each case as its own
// CTest test on its own Xvfb, run alone, the screenshots in the build
// folder):
//
//   vc_add_scenario(test_mywindows SOURCES mywindows_test.cpp
//                   CASES MyWindows.TheSwatchWindowOpensOnTheScreen
//                   [PREFIX mywindows] [SCREEN 1600x1000] [TIMEOUT 120])
//
//   #include <X11/keysym.h>
//   #include "scenario/scenario.h"
//   using namespace scenario;
//   class MyWindows : public ProgramTest {};
//   TEST_F(MyWindows, TheSwatchWindowOpensOnTheScreen) {
//     ASSERT_TRUE(StartAgreed());              // or StartFirstRun(), or StartAgreed({file})
//     Step step("open the swatches");          // a failure names the step and keeps a screenshot
//     input.Click(19, look::kMenuRowY);          // the File menu
//     const auto swatches = windows.WaitFor("Swatches");   // title prefix, bounded wait
//     ASSERT_TRUE(swatches);
//     EXPECT_TRUE(windows.Visible(*swatches));  // mapped, on the screen, not covered
//     input.Chord({XK_Control_L, XK_z});
//     input.Type("name.png\n");
//     EXPECT_TRUE(pixels.WaitSettled(swatches->box));
//     const Picture shown = pixels.ViewImage(*view, 80, 60);   // an image view's image at 100 %
//     EXPECT_TRUE(SamePixels(ReadImageFile(folder.Path("saved.png")), shown));
//   }
//
// Every wait is bounded (wait.h) and short once the test has failed; the
// fixture's TearDown stops the program, so a failed ASSERT ends the test
// in seconds.
#pragma once

#include "command.h"
#include "file_drop.h"
#include "geometry.h"
#include "image_file.h"
#include "input.h"
#include "own_server.h"
#include "look.h"
#include "picture.h"
#include "pixels.h"
#include "program.h"
#include "program_test.h"
#include "step.h"
#include "user_folder.h"
#include "wait.h"
#include "windows.h"
#include "xserver.h"
