// Fixture of the method-id check: lines 4-7 retype ids BlurMode.h declares;
// lines 9-13 declare and use a stand-in class's own ids.
TEST(Blur, Radius) {
  Qv_DoMethod(mode, 0x826, 3);
  Qv_DoMethod(mode, 2061, 300);
  M(Qv_SetRadius, 0x7F00014)
  constexpr ULONG kAmount = 2071;
  Qv_DoMethod(mode, kAmount, 3);
  A(kSetStandIn, 0x7F0000A, Qv_MethodSetter, 0, Qv_FormatLong, 0, 255)
  constexpr ULONG kStandInValue = 0x7F00100;
  Qv_DoNotify(source, 0x7F00100, 1);
  Qv_DoMethod(mode, kStandInValue, 1);
  Qv_DoMethod(mode, Qv_SetRadius, 300);
}
