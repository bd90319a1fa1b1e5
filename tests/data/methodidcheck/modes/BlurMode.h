// Fixture of the method-id check: a header declares its class's ids, in
// hexadecimal or decimal; line 9 calls with a literal.
#define QV_BLURMODE_METHODS(M, A)                                                            \
  A(Qv_SetRadius, 0x826, Qv_MethodSetter, Qv_GetRadius, Qv_FormatLong, 1, 255)               \
  A(Qv_GetRadius, 0x830, Qv_MethodStoredGetter, Qv_SetRadius, Qv_FormatLong, QV_ANY)         \
  QV_MODE_SETTING(A, Qv_SetBlurAmount, 2061, Qv_GetBlurAmount, 2071, Qv_FormatLong, 0, 500, \
                  100, QvSettingSlider, 0, nullptr)
enum : ULONG { Qv_BlurModeClassID = 0x800 };
inline IPTR Radius(ULONG mode) { return Qv_DoMethod(mode, 0x830); }
