// Every mode class's declared settings (modes/settings.h) against what its
// options panel shows and what its setters keep: the mode holds every
// declared value at creation; one row per declared setting, in the order of
// the declarations, each of the declared look and label, over the panel
// range, showing the value at creation, and wired to its setter both ways;
// no other control, unless the class declares settings that controls of its
// own show (a pair of boxes for one choice, a box per bit); the setter holds
// a value to the hard range.
#include "modes/modes_testutil.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Qv/Angle.h"
#include "Qv/Catalog.h"
#include "Qv/CheckBox.h"
#include "Qv/CompactSlider.h"
#include "Qv/LinkedList.h"
#include "Qv/NumericEdit.h"
#include "Qv/PopUpList.h"
#include "Qv/Root.h"
#include "Qv/Scroller.h"
#include "Qv/VirtualGroup.h"
#include "Qv/Text.h"
#include "Qv/ValueProtocol.h"
#include "modes/GaussianBlurMode.h"
#include "modes/settings.h"

namespace modetest {
namespace {

using qv::modes::Look;
using qv::modes::Setting;

const ULONG kControlClasses[] = {Qv_CompactSliderClassID, Qv_NumericEditClassID,
                                 Qv_CheckBoxClassID, Qv_AngleClassID, Qv_PopUpListClassID};

// The panel's controls, depth first.
void CollectControls(ULONG object, std::vector<ULONG> *controls) {
  if (!object) return;
  for (ULONG id : kControlClasses)
    if (Qv_GetObjectClassID(object) == id) {
      controls->push_back(object);
      return;
    }
  for (ULONG m = ULONG(Qv_DoMethod(object, Qv_GetFirstItem)); m;
       m = ULONG(Qv_DoMethod(object, Qv_GetNextItem, m)))
    CollectControls(m, controls);
}

// A slider in a panel's tree is made as a value field with a pop-up
// slider (Qv_TreeClassName), so both number looks show as NumericEdit.
ULONG ClassOfLook(Look look) {
  switch (look) {
    case Look::Slider:
    case Look::Field: return Qv_NumericEditClassID;
    case Look::Check: return Qv_CheckBoxClassID;
    case Look::Angle: return Qv_AngleClassID;
    case Look::Choice: return Qv_PopUpListClassID;
    case Look::Hidden:
    case Look::Own: break;
  }
  return 0;
}

// The label of the control's row: the text beside it (a check box's own).
std::string RowLabel(ULONG control) {
  const bool check = Qv_GetObjectClassID(control) == Qv_CheckBoxClassID;
  const ULONG row = check ? control : Qv_GetParentObject(control);
  for (ULONG m = row ? ULONG(Qv_DoMethod(row, Qv_GetFirstItem)) : 0; m;
       m = ULONG(Qv_DoMethod(row, Qv_GetNextItem, m)))
    if (Qv_GetObjectClassID(m) == Qv_TextClassID) {
      const char *text = Qv_WordToPtr<const char>(Qv_DoMethod(m, Qv_GetLabel));
      return text ? text : "";
    }
  return "";
}

// The text of the setting's label.
std::string LabelOf(const Setting &s) {
  return Qv_GetCatalogString(s.label);
}

// The control is the row of the setting: of its look, beside its label.
bool IsRowOf(ULONG control, const Setting &s) {
  return Qv_GetObjectClassID(control) == ClassOfLook(s.look) && RowLabel(control) == LabelOf(s);
}

// The value word a control of the look shows for the setting's value (a
// choice: the index of its entry).
IPTR ShownWord(const Setting &s, double value) {
  switch (s.look) {
    case Look::Check:
    case Look::Angle: return qv::ToWord(LONG(value));
    case Look::Choice: return qv::ToWord(LONG(value - s.min));
    default: return SettingWord(s, value);
  }
}

// The texts of a choice's entries.
std::vector<std::string> Entries(ULONG list) {
  std::vector<std::string> texts;
  for (ULONG m = ULONG(Qv_DoMethod(list, Qv_GetFirstItem)); m;
       m = ULONG(Qv_DoMethod(list, Qv_GetNextItem, m))) {
    const char *text = Qv_WordToPtr<const char>(Qv_DoMethod(m, Qv_GetLabel));
    texts.push_back(text ? text : "");
  }
  return texts;
}

// The control's value word, and its setter.
ULONG ValueAttribute(Look look) {
  switch (look) {
    case Look::Check: return Qv_SetCheckBoxState;
    case Look::Angle: return Qv_SetAngle;
    case Look::Choice: return Qv_SetActivePage;
    default: return Qv_SetSliderValue;
  }
}
IPTR ControlValue(ULONG control, Look look) {
  switch (look) {
    case Look::Check: return Qv_DoMethod(control, Qv_GetCheckBoxState);
    case Look::Angle: return Qv_DoMethod(control, Qv_GetAngle);
    case Look::Choice: return Qv_DoMethod(control, Qv_GetActivePage);
    default: return Qv_DoMethod(control, Qv_GetSliderValue);
  }
}

// Another value the row offers: the far end of its range lo..hi from the
// value held (a check box: the other state; an angle: 45 degrees on).
double OtherValue(const Setting &s, double held, double lo, double hi) {
  if (s.look == Look::Check) return held != 0 ? 0 : 1;
  if (s.look == Look::Angle) return double((LONG(held) + 45) % 360);
  if (s.look == Look::Choice) return held == s.max ? s.min : s.max;
  return held == hi ? lo : hi;
}

class ModeSettings : public ModeFixture {
 protected:
  // The declarations, checked against the panel and the setters; with a
  // picture, the panel the mode makes once bound to it (a panel may be
  // made for some depths only).
  void CheckClass(const char *name, Qv_Image *bound = nullptr) {
    SCOPED_TRACE(name);
    SCOPED_TRACE(bound ? "bound to a float picture" : "bound to nothing");
    const ULONG mode = Qv_CreateObject(name);
    ASSERT_NE(mode, 0u);
    const auto *table = Qv_WordToPtr<const Setting>(Qv_DoMethod(mode, Qv_GetModeSettings));
    std::vector<const Setting *> declared;
    std::vector<const Setting *> rows;
    bool shown_by_own_controls = false;
    for (const Setting *s = table; s && s->setter; ++s) {
      declared.push_back(s);
      if (!qv::modes::NotARow(s->look)) rows.push_back(s);
      shown_by_own_controls |= s->look == Look::Own;
      EXPECT_EQ(Qv_DoMethod(mode, s->getter), KeptWord(*s, s->initial)) << s->getter << " at creation";
    }
    if (bound) Qv_DoMethod(mode, Qv_SetModeImage, bound);
    const ULONG panel = ULONG(Qv_DoMethod(mode, Qv_CreateModePanel));
    // A class that makes no panel unbound makes it for a float picture.
    if (!panel && !bound) ++panels_left_to_a_picture_, rows.clear(), shown_by_own_controls = false;
    std::vector<ULONG> controls;
    CollectControls(panel, &controls);
    // The declared rows in order; any other control is one of the class's own.
    std::vector<ULONG> matched;
    size_t own_controls = 0;
    for (ULONG control : controls) {
      if (matched.size() < rows.size() && IsRowOf(control, *rows[matched.size()]))
        matched.push_back(control);
      else
        ++own_controls;
    }
    ASSERT_EQ(matched.size(), rows.size()) << "one row per declared setting, in their order";
    if (shown_by_own_controls)
      EXPECT_GT(own_controls, 0u) << "the class's own controls show its own settings";
    else
      EXPECT_EQ(own_controls, 0u) << "no control but the declared rows";
    for (size_t i = 0; i < rows.size(); ++i) {
      const Setting &s = *rows[i];
      const ULONG control = matched[i];
      SCOPED_TRACE(s.label.english ? s.label.english : "");
      // The value at creation, or the one binding chose (a centre).
      const double held = SettingValue(s, Qv_DoMethod(mode, s.getter));
      EXPECT_EQ(ControlValue(control, s.look), ShownWord(s, held)) << "the row shows the value";
      double lo = s.panel_min, hi = s.panel_max;
      if (s.look == Look::Slider || s.look == Look::Field) {
        lo = SettingValue(s, Qv_DoMethod(control, Qv_GetSliderMin));
        hi = SettingValue(s, Qv_DoMethod(control, Qv_GetSliderMax));
        if (bound) {
          // The row may offer less on a picture (the offsets it holds,
          // levels on the float scale), never more.
          EXPECT_GE(float(lo), float(s.panel_min));
          EXPECT_LE(float(hi), float(s.panel_max));
        } else {
          EXPECT_EQ(Qv_DoMethod(control, Qv_GetSliderMin), SettingWord(s, s.panel_min));
          EXPECT_EQ(Qv_DoMethod(control, Qv_GetSliderMax), SettingWord(s, s.panel_max));
        }
      }
      if (s.look == Look::Choice) {
        std::vector<std::string> expected;
        for (LONG v = LONG(s.min); v <= LONG(s.max); ++v) {
          const qv::modes::Choice &c = s.choices[v - LONG(s.min)];
          expected.push_back(Qv_GetCatalogString(c.label));
        }
        EXPECT_EQ(Entries(control), expected) << "one entry per value";
      }
      // The row sets its own setting, there and back (settings that bound
      // each other start apart).
      for (const double value : {OtherValue(s, held, lo, hi), held}) {
        Qv_DoMethod(control, ValueAttribute(s.look), ShownWord(s, value));
        const IPTR kept = Qv_DoMethod(mode, s.getter);
        if (bound)  // the setter may hold it to the picture (a centre): the row follows
          EXPECT_EQ(ControlValue(control, s.look), ShownWord(s, SettingValue(s, kept))) << "the row follows";
        else
          EXPECT_EQ(kept, KeptWord(s, value)) << "the row drives its setter";
      }
    }
    // Whoever sets it, the value is held to the hard range (on a mode
    // without a panel: a row answers a value beyond its own range with
    // that range's end).
    const ULONG bare = Qv_CreateObject(name);
    ASSERT_NE(bare, 0u);
    for (const Setting *s : declared) {
      const double span = s->max - s->min;
      for (double beyond : {s->max + span + 1, s->min - span - 1}) {
        if (!s->is_float && (beyond > 2147483647.0 || beyond < -2147483648.0)) continue;
        Qv_DoMethod(bare, s->setter, SettingWord(*s, beyond));
        EXPECT_EQ(Qv_DoMethod(bare, s->getter), KeptWord(*s, beyond > s->max ? s->max : s->min))
            << s->getter << " set to " << beyond;
      }
      Qv_DoMethod(bare, s->setter, SettingWord(*s, s->initial));
    }
    Qv_DisposeObject(bare);
    if (panel) Qv_DisposeObject(panel);
    if (bound) Qv_DoMethod(mode, Qv_SetModeImage, 0);
    Qv_DisposeObject(mode);
  }

  int panels_left_to_a_picture_ = 0;
};

TEST_F(ModeSettings, EveryPanelShowsExactlyTheDeclaredSettings) {
  std::vector<std::string> classes;
#define QV_NAME_OF_CLASS(Name) classes.push_back(#Name);
  QV_MODE_CLASSES(QV_NAME_OF_CLASS)
#undef QV_NAME_OF_CLASS
  Qv_Image *picture = Picture(96, 40, 30, Pattern);
  ASSERT_NE(picture, nullptr);
  for (const std::string &name : classes) {
    CheckClass(name.c_str());
    CheckClass(name.c_str(), picture);
  }
  EXPECT_GT(panels_left_to_a_picture_, 0) << "some class's panel is made only for a float picture";
}

// A declaration the panel narrows: Unsharp Mask offers its radius to 29
// while 255 may be stored, and starts at 1.5 where the plain blur starts at
// 3.5 - the values of its own declaration, not of the blur's.
TEST_F(ModeSettings, AClassMadeOnAnotherDeclaresItsOwnPanelRangeAndStart) {
  const ULONG unsharp = Mode("UnsharpMaskMode"), gauss = Mode("GaussianBlurMode");
  ASSERT_TRUE(unsharp && gauss);
  EXPECT_EQ(Qv_ULONGToFloat(ULONG(Qv_DoMethod(unsharp, Qv_GetGaussianBlurRadius))), 1.5f);
  EXPECT_EQ(Qv_ULONGToFloat(ULONG(Qv_DoMethod(gauss, Qv_GetGaussianBlurRadius))), 3.5f);
  Qv_DoMethod(unsharp, Qv_SetGaussianBlurRadius, Qv_FloatToULONG(200.0f));
  EXPECT_EQ(Qv_ULONGToFloat(ULONG(Qv_DoMethod(unsharp, Qv_GetGaussianBlurRadius))), 200.0f);
  std::vector<ULONG> controls;
  const ULONG panel = ULONG(Qv_DoMethod(unsharp, Qv_CreateModePanel));
  CollectControls(panel, &controls);
  ASSERT_EQ(controls.size(), 3u);
  EXPECT_EQ(Qv_ULONGToFloat(ULONG(Qv_DoMethod(controls[1], Qv_GetSliderMax))), 29.0f);
  EXPECT_EQ(Qv_ULONGToFloat(ULONG(Qv_DoMethod(unsharp, Qv_GetGaussianBlurRadius))), 200.0f)
      << "the row shows its end without storing it";
  Qv_DisposeObject(panel);
}

}  // namespace
}  // namespace modetest

namespace modetest {
namespace {

// The texts of a panel's labels, depth first.
void CollectLabels(ULONG object, std::vector<std::string> *labels) {
  if (!object) return;
  if (Qv_GetObjectClassID(object) == Qv_TextClassID) {
    const char *text = Qv_WordToPtr<const char>(Qv_DoMethod(object, Qv_GetLabel));
    labels->push_back(text ? text : "");
    return;
  }
  for (ULONG m = ULONG(Qv_DoMethod(object, Qv_GetFirstItem)); m; m = ULONG(Qv_DoMethod(object, Qv_GetNextItem, m)))
    CollectLabels(m, labels);
}

// A panel shows its title above its rows, and Levels its "Channel",
// "Input Levels" and "Output Levels" labels between its controls.
TEST_F(ModeSettings, PanelsShowTheirTitlesAndLabels) {
  const struct {
    const char *mode;
    std::vector<std::string> labels;
  } cases[] = {
      {"LevelsMode", {"Levels", "Channel", "Input Levels", "Output Levels"}},
      {"AddNoiseMode", {"Add Noise"}},
      {"MotionBlurMode", {"Motion Blur"}},
      {"SwirlMode", {"Swirl"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mode);
    const ULONG mode = Qv_CreateObject(c.mode);
    ASSERT_NE(mode, 0u);
    const ULONG panel = ULONG(Qv_DoMethod(mode, Qv_CreateModePanel));
    ASSERT_NE(panel, 0u);
    std::vector<std::string> labels;
    CollectLabels(panel, &labels);
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.front(), c.labels.front()) << "the title heads the panel";
    for (const std::string &label : c.labels)
      EXPECT_NE(std::find(labels.begin(), labels.end(), label), labels.end()) << label;
    Qv_DisposeObject(panel);
    Qv_DisposeObject(mode);
  }
}

// A check box carries its label itself, beside the box (a click on the
// words toggles it), not as a text of the row set apart from the box.
TEST_F(ModeSettings, CheckBoxesCarryTheirLabels) {
  for (const char *name : {"SpherizeMode", "ChannelFlipMode", "AddNoiseMode"}) {
    SCOPED_TRACE(name);
    const ULONG mode = Qv_CreateObject(name);
    ASSERT_NE(mode, 0u);
    const ULONG panel = ULONG(Qv_DoMethod(mode, Qv_CreateModePanel));
    ASSERT_NE(panel, 0u);
    std::vector<ULONG> controls;
    CollectControls(panel, &controls);
    int boxes = 0;
    for (ULONG control : controls) {
      if (Qv_GetObjectClassID(control) != Qv_CheckBoxClassID) continue;
      ++boxes;
      EXPECT_NE(RowLabel(control), "") << "a check box without its words";
      std::vector<std::string> row;
      CollectLabels(Qv_GetParentObject(control), &row);
      EXPECT_EQ(std::count(row.begin(), row.end(), RowLabel(control)), 1) << "the words once, on the box";
    }
    EXPECT_GT(boxes, 0);
    Qv_DisposeObject(panel);
    Qv_DisposeObject(mode);
  }
}

// The convolve panel's nine cells always show whole: the grid takes their
// room and holds no scroll bars that have nothing to scroll.
TEST_F(ModeSettings, TheConvolveGridShowsWithoutScrollBars) {
  const ULONG mode = Qv_CreateObject("ConvolveMode");
  ASSERT_NE(mode, 0u);
  const ULONG panel = ULONG(Qv_DoMethod(mode, Qv_CreateModePanel));
  ASSERT_NE(panel, 0u);
  std::function<int(ULONG)> count = [&](ULONG object) {
    const ULONG cls = Qv_GetObjectClassID(object);
    if (cls == Qv_ScrollerClassID || cls == Qv_VirtualGroupClassID) return 1;
    int n = 0;
    for (ULONG m = ULONG(Qv_DoMethod(object, Qv_GetFirstItem)); m; m = ULONG(Qv_DoMethod(object, Qv_GetNextItem, m)))
      n += count(m);
    return n;
  };
  EXPECT_EQ(count(panel), 0);
  Qv_DisposeObject(panel);
  Qv_DisposeObject(mode);
}

}  // namespace
}  // namespace modetest
