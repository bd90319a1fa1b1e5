// The headless window of the text tests with the member stand-ins
// registered, input events built by hand (the window's pointer position is
// set with them, as the host layer would), and a recorder of notifications.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Qv/Window.h"
#include "control_standins.h"
#include "host/windows/idcmp.h"
#include "text_fixture.h"

namespace controlfixture {

// Every value fired on one attribute, in order.
struct Heard {
  std::vector<LONG> values;
  static void On(IPTR user, ULONG, ULONG, IPTR *fired) {
    reinterpret_cast<Heard *>(user)->values.push_back(Qv_WordToLONG(fired[0]));
  }
  void Listen(ULONG object, ULONG attribute) {
    Qv_AddCallBackNotify(object, attribute, Qv_EveryValue, On, reinterpret_cast<IPTR>(this));
  }
};

class ControlWindow : public textfixture::TextWindow {
 protected:
  void SetUp() override {
    TextWindow::SetUp();
    controlstandin::Register();
  }
  void TearDown() override {
    for (ULONG object : objects) Qv_DisposeObject(object);
    objects.clear();
    controlstandin::Unregister();
    TextWindow::TearDown();
  }

  // Measures the object and lays it out in this box.
  void Layout(ULONG object, LONG x, LONG y, LONG width, LONG height) {
    Qv_DoMethod(object, Qv_AskObjectSize);
    Qv_DoMethod(object, Qv_SetObjectBox, x, y, width, height);
  }

  IPTR Input(ULONG object, ULONG cls, ULONG code, LONG x, LONG y, ULONG qualifier = 0) {
    Forbid();
    window->MouseX = static_cast<WORD>(x);
    window->MouseY = static_cast<WORD>(y);
    Permit();
    Qv_InputEvent event{};
    event.HostWindow = window;
    event.Class = cls;
    event.Code = code;
    event.Qualifier = qualifier;
    event.MouseX = static_cast<WORD>(x);
    event.MouseY = static_cast<WORD>(y);
    return Qv_DoMethod(object, Qv_HandleIDCMP, &event);
  }
  void Press(ULONG o, LONG x, LONG y) { Input(o, QvIDCMP_MouseButtons, QvCODE_LeftButtonDown, x, y); }
  void Release(ULONG o, LONG x, LONG y) { Input(o, QvIDCMP_MouseButtons, QvCODE_LeftButtonUp, x, y, QvQUAL_LeftButton); }
  void Move(ULONG o, LONG x, LONG y) { Input(o, QvIDCMP_MouseMove, 0, x, y, QvQUAL_LeftButton); }
  void Tick(ULONG o, LONG x, LONG y) { Input(o, QvIDCMP_IntuiTicks, 0, x, y, QvQUAL_LeftButton); }
  void Click(ULONG o, LONG x, LONG y) { Press(o, x, y), Release(o, x, y); }

  static LONG Value(ULONG object, ULONG getter) { return Qv_WordToLONG(Qv_DoMethod(object, getter)); }
};

}  // namespace controlfixture
